#pragma once
// The choice made on the save and share sheet; raw values are compared by callers.

enum class ExportCommand : int { save = 0, modify = 1, share = 2, none = 3 };

#pragma once
// The canvas tool of the object-removal editor; the mask drawer picks its stamp colour by it.

enum class OperationType : int { draw = 0, remove = 1, lasso = 2, quick = 3, cloneStamp = 4, restore = 5 };

#pragma once
// Where a custom-presented screen is moved when it is dismissed.

enum class PresentationDirection { left, top, right, bottom, fullScreen };

#pragma once
// Short clips made for the tests: solid frames whose red level tells the frame index.

#include <string>

#include "Platform/Foundation/URL.h"

namespace ClipFixture {

constexpr double kFrameRate = 20;
// Red level of frame i; far enough apart to survive compression.
inline int redOf(int frame) { return 20 + frame * 10; }
// Writes a clip of that many frames into the test home and returns its address.
URL make(const std::string& name, int frames = 20);

}  // namespace ClipFixture

#pragma once
// Short clips made for the tests: solid frames whose red level tells the frame index.

#include <string>

#include "Platform/Foundation/URL.h"

namespace ClipFixture {

constexpr double kFrameRate = 20;
// Red level of frame i; far enough apart to survive compression.
inline int redOf(int frame) { return 20 + frame * 10; }
// Writes a clip of that many frames into the test home and returns its address. An "avi" clip
// is one the movie header reader leaves to the decoder: its length is not known until it loads.
URL make(const std::string& name, int frames = 20, const std::string& container = "mp4");

}  // namespace ClipFixture

// A movie's header boxes arrive with video files from anywhere: any bytes must read safely,
// and what reads as playable must be playable.
#include "Platform/AVFoundation/AVMovieHeader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(bytes), count));
    const auto info = AVMovieHeader::read(file);
    if (!info || !info->playable) return 0;
    if (info->frameCount <= 0 || !(info->frameRate > 0) || !std::isfinite(info->frameRate) || info->width <= 0 ||
        info->height <= 0 || !(info->seconds() > 0))
        __builtin_trap();
    return 0;
}

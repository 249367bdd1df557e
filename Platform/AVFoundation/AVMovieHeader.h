#pragma once
// Describes a QuickTime or MP4 file from its header boxes alone: the first video track's frame
// count, frame rate and size, as the decoder reports them. It needs nothing of the decoding
// module, so the main thread may ask before that module has loaded. Any bytes are expected.

#include <iosfwd>
#include <optional>
#include <string>

#include "Platform/AVFoundation/AVVideoInfo.h"

class AVMovieHeader {
public:
    // Empty when the file is not one of these movies, is cut in fragments, its header cannot be
    // read to the end, or its video track does not say enough to play it: only the decoder can
    // describe it. Otherwise the description, not playable when the whole header holds no video
    // track.
    static std::optional<AVVideoInfo> read(const std::string& path);
    static std::optional<AVVideoInfo> read(std::istream& file);
};

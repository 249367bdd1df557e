// Pictures from the library or the catalogue: every format the decoder accepts, and the
// orientation read from its metadata.
#include "Platform/CoreGraphics/CGImageCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    const auto decoded = CGImageCodec::decode(bytes, count);
    if (decoded) {
        if (decoded->image->width() <= 0 || decoded->image->height() <= 0) __builtin_trap();
        if (decoded->exifOrientation < 1 || decoded->exifOrientation > 8) __builtin_trap();
    }
    return 0;
}

// libheif's AV1 reader leaves the data it handed to dav1d behind when the stream is damaged.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

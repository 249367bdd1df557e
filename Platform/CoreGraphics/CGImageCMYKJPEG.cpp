#include "Platform/CoreGraphics/CGImageCMYKJPEG.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>


namespace {

// libjpeg's default error handler ends the process: a damaged file jumps back instead.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void leave(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1); }

void quiet(j_common_ptr, int) {}

// Everything libjpeg allocates is freed by jpeg_destroy_decompress, and the objects here are
// made before the jump point: the jump skips no destructor.
bool decodeInto(const std::uint8_t* bytes, std::size_t count, unsigned denominator, CGImageCMYKJPEG::Inks& inks) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leave;
    errors.manager.emit_message = quiet;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(count));
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 4 || (info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_CMYK;
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);
    inks.width = static_cast<int>(info.output_width);
    inks.height = static_cast<int>(info.output_height);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    inks.cmyk.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = inks.cmyk.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Adobe's marker means the inks are stored inverted (255 no ink), as photo tools write them.
    const bool inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (inverted)
        for (std::uint8_t& ink : inks.cmyk) ink = static_cast<std::uint8_t>(255 - ink);
    return true;
}

}  // namespace

std::optional<CGImageCMYKJPEG::Inks> CGImageCMYKJPEG::decode(const std::uint8_t* bytes, std::size_t count,
                                                             unsigned denominator) {
    Inks inks;
    if (!decodeInto(bytes, count, denominator, inks)) return std::nullopt;
    return inks;
}

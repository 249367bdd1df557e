#pragma once
// libjpeg compressing a picture into memory a row at a time, so that even a very large test
// picture is never held whole. `configure` sets what differs from libjpeg's defaults (quality,
// colour space, markers, scans) before the first row; `fillRow(y, row)` writes each row.

#include <cstdint>
#include <cstdio>  // before libjpeg's header, which needs FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

template <typename Configure, typename FillRow>
std::vector<std::uint8_t> writeJPEGRows(int width, int height, int components, J_COLOR_SPACE space,
                                        Configure configure, FillRow fillRow) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * components);
    for (int y = 0; y < height; ++y) {
        fillRow(y, row.data());
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

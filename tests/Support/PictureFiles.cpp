/*
 * Builds picture files in memory, so that tests can decode many formats and compare them against
 * one known picture. That picture has a green band on top, with red on the left and blue on the
 * right below it. Its pixels are made as RGB, then either handed to each format's library, turned
 * into a BGR matrix for OpenCV, or written out by hand for BMP. TIFF and HEIC can also take the
 * caller's own pixels and colour profile. The HEIF-based formats give nothing when no encoder is
 * available or encoding fails.
 */
#include "tests/Support/PictureFiles.h"

#include "tests/Support/JPEGRowWriter.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <png.h>
#include <tiffio.h>
#include <tiffio.hxx>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace PictureFiles {

namespace {

// The order is also the index into kColours, the PNG palette and the GIF colour map, so all of
// them must change together.
enum Colour { red, blue, green };

// In an 8 x 8 picture rows 0 and 1 are green, then columns 0 to 3 are red and 4 to 7 blue. At
// least one row is green even below a height of 4, and an odd width gives blue the extra column.
// No turn or mirroring maps the layout onto itself, so a wrongly applied orientation shows.
Colour colourAt(int x, int y, int width, int height) {
    if (y < std::max(1, height / 4)) return green;
    return x < width / 2 ? red : blue;
}

const std::uint8_t kColours[3][3] = {{230, 20, 20}, {20, 20, 230}, {20, 200, 20}};

// One row of the test picture as RGB bytes.
void fillRGBRow(std::uint8_t* row, int y, int width, int height) {
    for (int x = 0; x < width; ++x) std::memcpy(row + x * 3, kColours[colourAt(x, y, width, height)], 3);
}

// Row-major RGB bytes of the test picture.
std::vector<std::uint8_t> rgbPixels(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) fillRGBRow(&rgb[static_cast<std::size_t>(y) * width * 3], y, width, height);
    return rgb;
}

cv::Mat bgrMat(int width, int height) {
    const auto rgb = rgbPixels(width, height);
    cv::Mat mat(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // OpenCV's encoders take their channels as blue, green, red, so the RGB bytes are
            // swapped here.
            mat.at<cv::Vec3b>(y, x) = cv::Vec3b(p[2], p[1], p[0]);
        }
    return mat;
}

Bytes encode(const std::string& extension, const cv::Mat& mat, const std::vector<int>& parameters = {}) {
    Bytes out;
    cv::imencode(extension, mat, out, parameters);
    return out;
}

// An APP1 segment holding one IFD entry: Orientation (0x0112), SHORT, 1 value.
Bytes withExifOrientation(Bytes jpeg, int orientation) {
    // Only the orientation byte varies. The segment carries its own length, so adding or removing
    // bytes means changing that field too.
    const Bytes app1{0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
                     0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(orientation),
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Goes in right after the two-byte start marker, ahead of the other segments, so the input has
    // to be a complete JPEG without an orientation of its own.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// libjpeg at quality 95, each row filled in turn.
template <typename FillRow>
Bytes compressJPEG(int width, int height, int components, J_COLOR_SPACE space, FillRow fillRow) {
    return writeJPEGRows(width, height, components, space, [space](jpeg_compress_struct& info) {
        // Must come before the Adobe marker is chosen, because jpeg_set_colorspace sets that flag
        // itself and would overwrite the choice.
        jpeg_set_colorspace(&info, space == JCS_CMYK ? JCS_CMYK : JCS_YCbCr);
        jpeg_set_quality(&info, 95, TRUE);
        // An Adobe marker says the ink values are stored inverted, as photo tools write them.
        info.write_Adobe_marker = space == JCS_CMYK;
    }, fillRow);
}

Bytes cmykJPEG(int width, int height) {
    const auto rgb = rgbPixels(width, height);
    return compressJPEG(width, height, 4, JCS_CMYK, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Black takes the share that all three colours lack, and the inks make up the rest.
            // Red (230, 20, 20) gives k = 25, no cyan, and 210 * 255 / 230 = 232 for magenta and
            // yellow, stored inverted as 255, 23, 23, 230.
            const int k = 255 - std::max({p[0], p[1], p[2]});
            // Pure black has k = 255, which would divide by zero, so its other inks are simply 0.
            auto ink = [&](int value) { return k == 255 ? 0 : (255 - value - k) * 255 / (255 - k); };
            // Inverted: 255 means no ink.
            row[x * 4] = static_cast<std::uint8_t>(255 - ink(p[0]));
            row[x * 4 + 1] = static_cast<std::uint8_t>(255 - ink(p[1]));
            row[x * 4 + 2] = static_cast<std::uint8_t>(255 - ink(p[2]));
            row[x * 4 + 3] = static_cast<std::uint8_t>(255 - k);
        }
    });
}

// The one HEIF writer: row-major RGB pixels; nclx colour primaries (an H.273 code, with sRGB's
// curve) unless 0, an ICC profile when one is given, a stored thumbnail when thumbnailSide > 0.
std::optional<Bytes> heif(heif_compression_format format, int width, int height, const Bytes& rgb, int thumbnailSide,
                          int primaries = 0, const Bytes& icc = {}) {
    // Checked before anything is allocated, so this early return has nothing to release. Callers
    // can tell a missing encoder or a failed encode by the empty result.
    if (!heif_have_encoder_for_format(format)) return std::nullopt;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, format, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // The plane's stride may be larger than width * 3, so rows are copied one by one rather than
    // as a block.
    for (int y = 0; y < height; ++y)
        std::memcpy(plane + static_cast<std::size_t>(y) * stride, &rgb[static_cast<std::size_t>(y) * width * 3],
                    width * 3);
    heif_encoding_options* options = nullptr;
    heif_color_profile_nclx* nclx = nullptr;
    if (primaries != 0) {
        nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, static_cast<std::uint16_t>(primaries));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, nclx);
        // By default the encoder leaves the nclx box out, for another platform's viewer.
        options = heif_encoding_options_alloc();
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
        // The options only point at the profile, so both have to live until the image has been
        // encoded; they are freed just after that.
        options->output_nclx_profile = nclx;
    }
    if (!icc.empty()) heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size());
    heif_image_handle* handle = nullptr;
    bool ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
    if (options) heif_encoding_options_free(options);
    if (nclx) heif_nclx_color_profile_free(nclx);
    // The thumbnail is attached to the main image through its handle, so it can only follow a
    // successful encode. A failure here fails the whole file.
    if (ok && thumbnailSide > 0)
        ok = heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, thumbnailSide, nullptr).code ==
             heif_error_Ok;
    heif_writer writer{};
    writer.writer_api_version = 1;
    // libheif hands over the finished file through this callback, and the userdata is the output
    // vector passed to heif_context_write.
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        auto* out = static_cast<Bytes*>(userdata);
        out->insert(out->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    Bytes out;
    if (ok) ok = heif_context_write(context, &writer, &out).code == heif_error_Ok;
    // The releases run after a failure as well, which is why ok is tested only once they are done.
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    if (!ok) return std::nullopt;
    return out;
}

// Lowest byte first: 54 in 4 bytes becomes 36 00 00 00 in hex. Bits beyond the given size are
// dropped.
void putLittleEndian(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// libpng's write callback; the io pointer is the output vector given to png_set_write_fn.
void appendPNG(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes palettePNG(int width, int height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPNG, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[3] = {{230, 20, 20}, {20, 20, 230}, {20, 200, 20}};
    png_set_PLTE(png, info, palette, 3);
    png_write_info(png, info);
    std::vector<png_byte> row(width);
    for (int y = 0; y < height; ++y) {
        // The colour's enum value is itself the pixel, an index into the palette above.
        for (int x = 0; x < width; ++x) row[x] = static_cast<png_byte>(colourAt(x, y, width, height));
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

// Orientation 1 means upright, so the file is returned without an Exif segment. The progressive
// flag has no effect on a CMYK picture, which takes a separate path through libjpeg.
Bytes jpeg(int width, int height, int orientation, bool progressive, bool cmyk) {
    Bytes bytes = cmyk ? cmykJPEG(width, height)
                       : encode(".jpg", bgrMat(width, height),
                                {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0});
    return orientation == 1 ? bytes : withExifOrientation(std::move(bytes), orientation);
}

Bytes png(int width, int height, PNGKind kind) {
    cv::Mat mat = bgrMat(width, height);
    switch (kind) {
        case PNGKind::rgb8: break;
        case PNGKind::rgba8: {
            cv::cvtColor(mat, mat, cv::COLOR_BGR2BGRA);
            mat(cv::Rect(0, height - 1, width, 1)).setTo(cv::Scalar(0, 0, 0, 0));  // a transparent bottom row
            break;
        }
        // 257 maps the 8-bit range exactly onto 16 bits: 255 becomes 65535 and 230 becomes 59110.
        case PNGKind::rgb16: mat.convertTo(mat, CV_16UC3, 257.0); break;
        case PNGKind::grey8: cv::cvtColor(mat, mat, cv::COLOR_BGR2GRAY); break;
        // Returns at once, because the palette file is written by libpng from indexes and not from
        // the matrix.
        case PNGKind::palette: return palettePNG(width, height);
    }
    return encode(".png", mat);
}

Bytes tiff(int width, int height, int orientation) { return tiff(width, height, rgbPixels(width, height), orientation); }

// The pixels must be width * height * 3 bytes, row by row. Orientation is only recorded as a tag;
// the pixels are stored as given.
Bytes tiff(int width, int height, const Bytes& rgb, int orientation, const Bytes& icc) {
    std::ostringstream stream;
    TIFF* file = TIFFStreamOpen("picture.tif", static_cast<std::ostream*>(&stream));
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(file, TIFFTAG_ORIENTATION, orientation);
    // Puts the whole picture into a single strip.
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, height);
    if (!icc.empty()) TIFFSetField(file, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    Bytes row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::memcpy(row.data(), &rgb[static_cast<std::size_t>(y) * row.size()], row.size());  // libtiff wants a writable row
        TIFFWriteScanline(file, row.data(), y, 0);
    }
    // Closing writes out the remaining data and the directory, so the stream is complete only
    // after this and must not be read earlier.
    TIFFClose(file);
    const std::string text = stream.str();
    return Bytes(text.begin(), text.end());
}

// In OpenCV only a quality above 100 selects lossless WebP, so colours may still shift slightly
// here.
Bytes webp(int width, int height) { return encode(".webp", bgrMat(width, height), {cv::IMWRITE_WEBP_QUALITY, 100}); }

Bytes gif(int width, int height) {
    Bytes out;
    int error = 0;
    // giflib compares the returned count with the length it asked for, and takes a difference as a
    // write error.
    GifFileType* file = EGifOpen(&out, [](GifFileType* gif, const GifByteType* data, int length) {
        auto* bytes = static_cast<Bytes*>(gif->UserData);
        bytes->insert(bytes->end(), data, data + length);
        return length;
    }, &error);
    // A GIF colour map's size has to be a power of two, so three colours need a fourth entry. That
    // black entry also fills the second frame.
    GifColorType colours[4] = {{230, 20, 20}, {20, 20, 230}, {20, 200, 20}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, width, height, 2, 0, map);
    std::vector<GifPixelType> row(width);
    for (int frame = 0; frame < 2; ++frame) {
        EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y) {
            // The first frame is the test picture and the second is solid black, so a reader that
            // shows the wrong frame is easy to spot.
            for (int x = 0; x < width; ++x) row[x] = frame == 0 ? colourAt(x, y, width, height) : 3;
            EGifPutLine(file, row.data(), width);
        }
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

std::optional<Bytes> heic(int width, int height, int thumbnailSide) {
    return heif(heif_compression_HEVC, width, height, rgbPixels(width, height), thumbnailSide);
}

std::optional<Bytes> heic(int width, int height, const Bytes& rgb, int primaries, const Bytes& icc) {
    return heif(heif_compression_HEVC, width, height, rgb, 0, primaries, icc);
}

std::optional<Bytes> avif(int width, int height) {
    return heif(heif_compression_AV1, width, height, rgbPixels(width, height), 0);
}

// For very large pictures: rows are made one at a time, and only the compressed bytes grow,
// whereas the other JPEG paths hold all the pixels at once.
Bytes jpegByRows(int width, int height) {
    return compressJPEG(width, height, 3, JCS_RGB,
                        [&](int y, std::uint8_t* row) { fillRGBRow(row, y, width, height); });
}

Bytes bmp(int width, int height, BMPKind kind) {
    const bool core = kind == BMPKind::os2Core24, topDown = kind == BMPKind::topDown24;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const int bits = kind == BMPKind::rgb32 ? 32 : 24, stride = (width * bits / 8 + 3) & ~3;
    // Pixels begin after the 14-byte file header and the info header, at 26 for the OS/2 kind and
    // at 54 for the others.
    const std::uint32_t headerSize = core ? 12 : 40, pixelsAt = 14 + headerSize;
    Bytes b{'B', 'M'};
    putLittleEndian(b, pixelsAt + stride * height, 4);
    putLittleEndian(b, 0, 4);
    putLittleEndian(b, pixelsAt, 4);
    putLittleEndian(b, headerSize, 4);
    putLittleEndian(b, width, core ? 2 : 4);
    // A negative height marks rows stored from the top down; -8 is written as FFFFFFF8 in hex. The
    // short OS/2 header has only 2 bytes for each side.
    putLittleEndian(b, static_cast<std::uint32_t>(topDown ? -height : height), core ? 2 : 4);
    putLittleEndian(b, 1, 2);
    putLittleEndian(b, bits, 2);
    // Uncompressed, its size, 72 dpi both ways, no palette.
    if (!core)
        for (std::uint32_t field : {0u, std::uint32_t(stride * height), 2835u, 2835u, 0u, 0u})
            putLittleEndian(b, field, 4);
    const auto rgb = rgbPixels(width, height);
    for (int row = 0; row < height; ++row) {
        // Without the top-down mark the bottom row comes first, so file row 0 takes the picture's
        // last row.
        const std::uint8_t* source = &rgb[static_cast<std::size_t>(topDown ? row : height - 1 - row) * width * 3];
        const std::size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            b.insert(b.end(), {source[x * 3 + 2], source[x * 3 + 1], source[x * 3]});
            if (bits == 32) b.push_back(0);
        }
        // Fills the row up to its stride with zero bytes.
        b.resize(start + stride, 0);
    }
    return b;
}

// Gives a small file whose header claims any size at all: the compressed data still holds 8 x 8
// pixels, so the claim costs nothing to make and the pixels run short.
Bytes pngPromising(std::uint32_t width, std::uint32_t height) {
    Bytes bytes = png(8, 8, PNGKind::rgb8);
    // IHDR's width and height, then its CRC over type and data.
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are stored highest byte first, so 100000 becomes 00 01 86 A0 in hex.
        bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The sum covers 17 bytes, the 4 of the chunk type at offset 12 and the 13 of its data, and is
    // stored at 29. Left as it was, it would no longer match, and a reader could refuse the file
    // for that instead of for its size.
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, &bytes[12], 17));
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

}  // namespace PictureFiles

// The HEVC encoder behind libheif keeps one block for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

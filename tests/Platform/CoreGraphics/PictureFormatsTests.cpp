// The files people have open as a viewer shows them: BMP, a JPEG with data after its picture,
// AVIF, a photo over the pixel budget (reduced), and a HEIF's stored thumbnail when shown small.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "PixelProbe.h"
#include "Platform/CoreGraphics/CGImageCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A green band along the top, then red on the left and blue on the right (OpenCV's BGR order).
cv::Mat picture(int width, int height) {
    cv::Mat m(height, width, CV_8UC3, cv::Scalar(0, 0, 255));
    m(cv::Rect(width / 2, 0, width - width / 2, height)).setTo(cv::Scalar(255, 0, 0));
    m(cv::Rect(0, 0, width, height / 4)).setTo(cv::Scalar(0, 255, 0));
    return m;
}

void expectPicture(const CGImage& image, const std::string& what) {
    const int w = image.width(), h = image.height();
    EXPECT_TRUE(near(pixelAt(image, w / 2, h / 8), {0, 255, 0, 255}, 12)) << what << ": top band";
    EXPECT_TRUE(near(pixelAt(image, w / 8, h * 3 / 4), {255, 0, 0, 255}, 12)) << what << ": left";
    EXPECT_TRUE(near(pixelAt(image, w * 7 / 8, h * 3 / 4), {0, 0, 255, 255}, 12)) << what << ": right";
}

Bytes encoded(const cv::Mat& bgr, const std::string& extension, const std::vector<int>& parameters = {}) {
    Bytes out;
    cv::imencode(extension, bgr, out, parameters);
    return out;
}

Bytes concatenated(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

void putLittleEndian(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Uncompressed 24- or 32-bit rows (the fourth byte unused, zero), bottom-up unless asked,
// under the Windows header or the OS/2 core one.
Bytes bmp(const cv::Mat& bgr, int bits, bool topDown = false, bool core = false) {
    const int width = bgr.cols, height = bgr.rows, stride = (width * bits / 8 + 3) & ~3;
    const std::uint32_t headerSize = core ? 12 : 40, pixelsAt = 14 + headerSize;
    Bytes b{'B', 'M'};
    putLittleEndian(b, pixelsAt + stride * height, 4);
    putLittleEndian(b, 0, 4);
    putLittleEndian(b, pixelsAt, 4);
    putLittleEndian(b, headerSize, 4);
    if (core) {
        putLittleEndian(b, width, 2);
        putLittleEndian(b, height, 2);
    } else {
        putLittleEndian(b, width, 4);
        putLittleEndian(b, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    }
    putLittleEndian(b, 1, 2);
    putLittleEndian(b, bits, 2);
    if (!core)
        for (int field = 0; field < 6; ++field) putLittleEndian(b, field == 2 || field == 3 ? 2835 : 0, 4);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* source = bgr.ptr<std::uint8_t>(topDown ? row : height - 1 - row);
        Bytes line;
        for (int x = 0; x < width; ++x) {
            line.insert(line.end(), source + x * 3, source + x * 3 + 3);
            if (bits == 32) line.push_back(0);
        }
        line.resize(stride, 0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// What a motion photo appends: an MP4's boxes, with JPEG-like markers inside and no end marker last.
Bytes movieTrailer() {
    Bytes movie{0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 0, 0, 0, 0, 'i', 's', 'o', 'm', 'm', 'p', '4', '2'};
    const Bytes mdat{0, 0, 0x10, 0x08, 'm', 'd', 'a', 't'};
    movie.insert(movie.end(), mdat.begin(), mdat.end());
    for (int i = 0; i < 0x1000; ++i) movie.push_back(static_cast<std::uint8_t>((i * 131) ^ (i >> 3)));
    const Bytes markers{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0xFF, 0xD9, 0x17};
    return concatenated(movie, markers);
}

// A vendor's metadata block after the picture: text, then its own length.
Bytes metadataTrailer() {
    const std::string text = "<trailer version=\"1\"><depth offset=\"0\"/></trailer>";
    Bytes trailer(text.begin(), text.end());
    putLittleEndian(trailer, static_cast<std::uint32_t>(text.size()), 4);
    return trailer;
}

// None when libheif has no encoder for the format here.
std::optional<Bytes> heif(const cv::Mat& bgr, heif_compression_format format, int thumbnailSide = 0) {
    if (!heif_have_encoder_for_format(format)) return std::nullopt;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, format, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(bgr.cols, bgr.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, bgr.cols, bgr.rows, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            for (int c = 0; c < 3; ++c) plane[y * stride + x * 3 + c] = bgr.ptr<std::uint8_t>(y)[x * 3 + 2 - c];
    heif_image_handle* handle = nullptr;
    bool ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok;
    if (ok && thumbnailSide > 0)
        ok = heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, thumbnailSide, nullptr).code ==
             heif_error_Ok;
    Bytes out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* into) {
        auto* bytes = static_cast<Bytes*>(into);
        bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    if (ok) ok = heif_context_write(context, &writer, &out).code == heif_error_Ok;
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    if (!ok) return std::nullopt;
    return out;
}

// 12,000 × 9,000 (108 MP) written a row at a time through libjpeg, so the test never holds its
// pixels; made once per run.
const Bytes& photo108MP() {
    static const Bytes bytes = [] {
        constexpr int width = 12000, height = 9000;
        jpeg_compress_struct compress;
        jpeg_error_mgr errors;
        compress.err = jpeg_std_error(&errors);
        jpeg_create_compress(&compress);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&compress, &buffer, &size);
        compress.image_width = width;
        compress.image_height = height;
        compress.input_components = 3;
        compress.in_color_space = JCS_RGB;
        jpeg_set_defaults(&compress);
        jpeg_set_quality(&compress, 80, TRUE);
        jpeg_start_compress(&compress, TRUE);
        const cv::Mat band = picture(width, 4).row(0), below = picture(width, 4).row(3);
        std::vector<JSAMPLE> row(width * 3);
        while (compress.next_scanline < height) {
            const cv::Mat& source = compress.next_scanline < height / 4 ? band : below;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = source.ptr<std::uint8_t>(0)[x * 3 + 2 - c];
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&compress, rows, 1);
        }
        jpeg_finish_compress(&compress);
        Bytes out(buffer, buffer + size);
        std::free(buffer);
        jpeg_destroy_compress(&compress);
        return out;
    }();
    return bytes;
}

std::size_t lastMarker(const Bytes& jpeg, std::uint8_t marker) {
    for (std::size_t at = jpeg.size() - 1; at > 0; --at)
        if (jpeg[at - 1] == 0xFF && jpeg[at] == marker) return at - 1;
    return 0;
}

}  // namespace

// The HEVC encoder keeps allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

TEST(PictureFormats, FilesAViewerShowsOpenWithTheirSizeOrientationAndPixels) {
    const cv::Mat stored = picture(48, 32);
    const Bytes jpeg = encoded(stored, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 95});
    const Bytes progressive = encoded(stored, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    struct Row {
        std::string what;
        Bytes bytes;
        const Bytes* samePixelsAs = nullptr;  // the picture without what follows it
    };
    std::vector<Row> rows = {
        {"24-bit BMP", bmp(stored, 24)},
        {"32-bit BMP, its unused byte zero", bmp(stored, 32)},
        {"top-down BMP", bmp(stored, 24, true)},
        {"OS/2 BMP", bmp(stored, 24, false, true)},
        {"JPEG with a motion photo's video after it", concatenated(jpeg, movieTrailer()), &jpeg},
        {"JPEG with a metadata trailer", concatenated(jpeg, metadataTrailer()), &jpeg},
        {"progressive JPEG with a video after it", concatenated(progressive, movieTrailer()), &progressive},
        {"JPEG padded with zeros", concatenated(jpeg, Bytes(64, 0)), &jpeg},
    };
    if (auto avif = heif(stored, heif_compression_AV1)) rows.push_back({"AVIF", *avif});
    for (const Row& row : rows) {
        const auto decoded = CGImageCodec::decode(row.bytes.data(), row.bytes.size());
        if (!decoded) {
            ADD_FAILURE() << row.what << " does not open";
            continue;
        }
        EXPECT_EQ(decoded->image->width(), 48) << row.what;
        EXPECT_EQ(decoded->image->height(), 32) << row.what;
        EXPECT_EQ(decoded->exifOrientation, 1) << row.what;
        expectPicture(*decoded->image, row.what);
        if (row.samePixelsAs) {
            const auto plain = CGImageCodec::decode(row.samePixelsAs->data(), row.samePixelsAs->size());
            ASSERT_TRUE(plain);
            EXPECT_TRUE(std::equal(plain->image->data(), plain->image->data() + 48 * 32 * 4, decoded->image->data()))
                << row.what;
        }
    }
}

TEST(PictureFormats, AJpegCutBeforeItsEndIsStillRefused) {
    const cv::Mat stored = picture(48, 32);
    const Bytes jpeg = encoded(stored, ".jpg");
    const Bytes progressive = encoded(stored, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    ASSERT_GT(lastMarker(progressive, 0xDA), 0u);
    const struct {
        const char* what;
        Bytes bytes;
    } rows[] = {
        {"cut in its scan data", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"cut one byte short of its end", Bytes(jpeg.begin(), jpeg.end() - 1)},
        {"cut in its scan data, then zeros", concatenated(Bytes(jpeg.begin(), jpeg.end() - 40), Bytes(64, 0))},
        {"progressive, cut before its last scan",
         Bytes(progressive.begin(), progressive.begin() + lastMarker(progressive, 0xDA))},
        {"only its headers", Bytes(jpeg.begin(), jpeg.begin() + lastMarker(jpeg, 0xDA))},
    };
    for (const auto& row : rows) EXPECT_FALSE(CGImageCodec::decode(row.bytes.data(), row.bytes.size())) << row.what;
}

// A photo over the pixel budget opens reduced by the JPEG decoder's own scaling, as little as
// brings it under; what no reduction brings under is refused by its header alone.
TEST(PictureFormats, APhotoOverThePixelBudgetOpensReducedAndABombIsStillRefused) {
    const Bytes& photo = photo108MP();
    const struct {
        int minimumSide, width, height;
    } sizes[] = {{0, 6000, 4500}, {1000, 1500, 1125}, {4000, 6000, 4500}};
    for (const auto& size : sizes) {
        const auto decoded = CGImageCodec::decode(photo.data(), photo.size(), size.minimumSide);
        ASSERT_TRUE(decoded) << size.minimumSide;
        EXPECT_EQ(decoded->image->width(), size.width) << size.minimumSide;
        EXPECT_EQ(decoded->image->height(), size.height) << size.minimumSide;
        expectPicture(*decoded->image, "108 MP photo");
    }

    // Headers promising 20,000 × 20,000 over a few real bytes.
    Bytes png = encoded(picture(8, 8), ".png");
    for (int at : {16, 20}) png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x4E, png[at + 3] = 0x20;
    Bytes tiff{'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};  // one directory: width and height, LONG
    for (std::uint8_t tag : {0, 1}) tiff.insert(tiff.end(), {tag, 1, 4, 0, 1, 0, 0, 0, 0x20, 0x4E, 0, 0});
    tiff.insert(tiff.end(), 4, 0);
    Bytes bmpBomb = bmp(picture(8, 8), 24);
    for (int at : {18, 22}) bmpBomb[at] = 0x20, bmpBomb[at + 1] = 0x4E, bmpBomb[at + 2] = 0, bmpBomb[at + 3] = 0;
    for (const Bytes* bomb : {&png, &tiff, &bmpBomb}) {
        const auto promised = CGImageCodec::storedSize(bomb->data(), bomb->size());
        ASSERT_TRUE(promised);
        EXPECT_EQ(promised->width, 20000);
        EXPECT_EQ(promised->height, 20000);
        EXPECT_FALSE(CGImageCodec::decode(bomb->data(), bomb->size()));
    }
}

TEST(PictureFormats, AHeifShownSmallDecodesItsStoredThumbnailWhenItIsLargeEnough) {
    const auto file = heif(picture(512, 256), heif_compression_HEVC, 128);
    if (!file) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const struct {
        int minimumSide, width, height;
    } rows[] = {{0, 512, 256}, {48, 128, 64}, {64, 128, 64}, {65, 512, 256}};
    for (const auto& row : rows) {
        const auto decoded = CGImageCodec::decode(file->data(), file->size(), row.minimumSide);
        ASSERT_TRUE(decoded) << row.minimumSide;
        EXPECT_EQ(decoded->image->width(), row.width) << row.minimumSide;
        EXPECT_EQ(decoded->image->height(), row.height) << row.minimumSide;
        expectPicture(*decoded->image, "HEIF at " + std::to_string(row.minimumSide));
    }
}

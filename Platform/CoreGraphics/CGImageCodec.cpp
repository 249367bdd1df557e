#include "Platform/CoreGraphics/CGImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <libexif/exif-data.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

bool isPNG(const std::uint8_t* b, std::size_t n) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::equal(sig, sig + 8, b);
}

bool isJPEG(const std::uint8_t* b, std::size_t n) { return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// The codecs decode a cut-off file into a partly grey picture; a complete file ends
// with its end marker (JPEG) or its IEND chunk (PNG).
bool isComplete(const std::uint8_t* b, std::size_t n) {
    if (isJPEG(b, n)) {
        // Zero padding after the end-of-image marker is tolerated.
        std::size_t end = n;
        while (end > 4 && b[end - 1] == 0x00) --end;
        return b[end - 2] == 0xFF && b[end - 1] == 0xD9;
    }
    if (isPNG(b, n)) {
        static const std::uint8_t iend[8] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
        return n >= 8 + 12 && std::search(b + 8, b + n, iend, iend + 8) != b + n;
    }
    return false;
}

int exifOrientation(const std::uint8_t* bytes, std::size_t count) {
    ExifData* exif = exif_data_new_from_data(bytes, static_cast<unsigned int>(std::min<std::size_t>(count, 0xFFFFFFFFu)));
    if (!exif) return 1;
    int orientation = 1;
    if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1) {
            const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
            if (value >= 1 && value <= 8) orientation = value;
        }
    }
    exif_data_unref(exif);
    return orientation;
}

// Any decoded depth and channel count to native premultiplied RGBA bytes.
CGImageRef toImage(const cv::Mat& decoded) {
    cv::Mat m = decoded;
    if (m.depth() == CV_16U) m.convertTo(m, CV_8U, 1.0 / 257.0);
    else if (m.depth() != CV_8U) return nullptr;
    cv::Mat rgba;
    switch (m.channels()) {
    case 1: cv::cvtColor(m, rgba, cv::COLOR_GRAY2RGBA); break;
    case 3: cv::cvtColor(m, rgba, cv::COLOR_BGR2RGBA); break;
    case 4: cv::cvtColor(m, rgba, cv::COLOR_BGRA2RGBA); break;
    default: return nullptr;
    }
    std::vector<std::uint8_t> pixels(rgba.total() * 4);
    for (int y = 0; y < rgba.rows; ++y) {
        const std::uint8_t* src = rgba.ptr<std::uint8_t>(y);
        std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(y) * rgba.cols * 4;
        for (int x = 0; x < rgba.cols; ++x, src += 4, dst += 4) {
            const unsigned a = src[3];
            dst[0] = static_cast<std::uint8_t>((src[0] * a + 127) / 255);
            dst[1] = static_cast<std::uint8_t>((src[1] * a + 127) / 255);
            dst[2] = static_cast<std::uint8_t>((src[2] * a + 127) / 255);
            dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    return CGImage::create(rgba.cols, rgba.rows, std::move(pixels));
}

// Native pixels to OpenCV's BGRA with straight alpha.
cv::Mat toBGRA(const CGImage& image) {
    cv::Mat out(image.height(), image.width(), CV_8UC4);
    CGPixelLayout layout;
    CGPixelLayout::from(kCGImageAlphaFirst | kCGBitmapByteOrder32Little, layout);
    for (int y = 0; y < image.height(); ++y) CGConvertFromNative(image.row(y), out.ptr<std::uint8_t>(y), image.width(), layout);
    return out;
}

}  // namespace

std::optional<CGDecodedImage> CGImageCodec::decode(const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(INT32_MAX) || !isComplete(bytes, count))
        return std::nullopt;
    cv::Mat decoded;
    try {
        const cv::Mat buffer(1, static_cast<int>(count), CV_8UC1, const_cast<std::uint8_t*>(bytes));
        // Pixels stay as stored; the orientation is reported, not applied.
        decoded = cv::imdecode(buffer, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (decoded.empty()) return std::nullopt;
    CGImageRef image = toImage(decoded);
    if (!image) return std::nullopt;
    return CGDecodedImage{image, isJPEG(bytes, count) ? exifOrientation(bytes, count) : 1};
}

std::optional<std::vector<std::uint8_t>> CGImageCodec::encodePNG(const CGImage& image) {
    std::vector<std::uint8_t> out;
    try {
        if (!cv::imencode(".png", toBGRA(image), out)) return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> CGImageCodec::encodeJPEG(const CGImage& image, double quality) {
    cv::Mat bgr(image.height(), image.width(), CV_8UC3);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dst = bgr.ptr<std::uint8_t>(y);
        for (int x = 0; x < image.width(); ++x, src += 4, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    std::vector<std::uint8_t> out;
    try {
        if (!cv::imencode(".jpg", bgr, out, {cv::IMWRITE_JPEG_QUALITY, q})) return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    return out;
}

#include "Platform/CoreGraphics/CGImageCodec.h"

#include "Platform/CoreGraphics/CGImageFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using CGImageFormats::Format;

// The codecs decode a cut-off file into a partly grey picture; a complete file ends
// with its end marker (JPEG) or its IEND chunk (PNG). The other decoders fail on their own.
bool isComplete(Format format, const std::uint8_t* b, std::size_t n) {
    if (format == Format::jpeg) {
        // Zero padding after the end-of-image marker is tolerated.
        std::size_t end = n;
        while (end > 4 && b[end - 1] == 0x00) --end;
        return b[end - 2] == 0xFF && b[end - 1] == 0xD9;
    }
    if (format == Format::png) {
        static const std::uint8_t iend[8] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
        return n >= 8 + 12 && std::search(b + 8, b + n, iend, iend + 8) != b + n;
    }
    return true;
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

CGImageRef decodeWithOpenCV(const std::uint8_t* bytes, std::size_t count) {
    cv::Mat decoded;
    try {
        const cv::Mat buffer(1, static_cast<int>(count), CV_8UC1, const_cast<std::uint8_t*>(bytes));
        // Pixels stay as stored; the orientation is reported, not applied.
        decoded = cv::imdecode(buffer, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception&) {
        return nullptr;
    }
    return decoded.empty() ? nullptr : toImage(decoded);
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
    if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    const auto format = CGImageFormats::sniff(bytes, count);
    if (!format || !isComplete(*format, bytes, count)) return std::nullopt;
    // The size the header promises decides before any pixel is decoded.
    const auto header = CGImageFormats::readHeader(*format, bytes, count);
    if (!header || header->width == 0 || header->height == 0 ||
        std::uint64_t(header->width) * header->height > CGImageFormats::kMaxPixels)
        return std::nullopt;
    CGImageRef image;
    switch (*format) {
        case Format::gif: image = CGImageFormats::decodeGIF(bytes, count); break;
        case Format::heif: image = CGImageFormats::decodeHEIF(bytes, count); break;
        default: image = decodeWithOpenCV(bytes, count); break;
    }
    if (!image) return std::nullopt;
    return CGDecodedImage{image, CGImageFormats::orientation(*format, bytes, count)};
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

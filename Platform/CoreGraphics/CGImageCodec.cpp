#include "Platform/CoreGraphics/CGImageCodec.h"

#include "Platform/CoreGraphics/CGEmbeddedProfile.h"
#include "Platform/CoreGraphics/CGImageFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using CGImageFormats::Format;

// The codecs decode a cut-off file into a partly grey picture. A JPEG is whole when its last scan
// reaches the end marker (what follows may be a video or a trailer), a PNG when it has its IEND
// chunk. The other decoders fail on their own.
bool isComplete(Format format, const std::uint8_t* b, std::size_t n) {
    if (format == Format::jpeg) return CGImageFormats::jpegReachesEnd(b, n);
    if (format == Format::png) {
        static const std::uint8_t iend[8] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
        return n >= 8 + 12 && std::search(b + 8, b + n, iend, iend + 8) != b + n;
    }
    return true;
}

// Any decoded depth and channel count to native premultiplied RGBA bytes. Without an alpha
// channel every pixel is opaque and premultiplied already: converted straight into the picture.
CGImageRef toImage(const cv::Mat& decoded) {
    cv::Mat m = decoded;
    if (m.depth() == CV_16U) m.convertTo(m, CV_8U, 1.0 / 257.0);
    else if (m.depth() != CV_8U) return nullptr;
    if (m.channels() != 1 && m.channels() != 3 && m.channels() != 4) return nullptr;
    std::vector<std::uint8_t> pixels(m.total() * 4);
    cv::Mat rgba(m.rows, m.cols, CV_8UC4, pixels.data());
    if (m.channels() == 1) cv::cvtColor(m, rgba, cv::COLOR_GRAY2RGBA);
    if (m.channels() == 3) cv::cvtColor(m, rgba, cv::COLOR_BGR2RGBA);
    if (m.channels() == 4) {
        cv::cvtColor(m, rgba, cv::COLOR_BGRA2RGBA);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            std::uint8_t* p = &pixels[i];
            const unsigned a = p[3];
            p[0] = static_cast<std::uint8_t>((p[0] * a + 127) / 255);
            p[1] = static_cast<std::uint8_t>((p[1] * a + 127) / 255);
            p[2] = static_cast<std::uint8_t>((p[2] * a + 127) / 255);
        }
    }
    return CGImage::create(m.cols, m.rows, std::move(pixels));
}

// Empty when OpenCV cannot decode the data.
cv::Mat decodedPixels(const std::uint8_t* bytes, std::size_t count, int flags) {
    try {
        const cv::Mat buffer(1, static_cast<int>(count), CV_8UC1, const_cast<std::uint8_t*>(bytes));
        // Pixels stay as stored; the orientation is reported, not applied.
        return cv::imdecode(buffer, flags | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception&) {
        return {};
    }
}

CGImageRef decodeWithOpenCV(const std::uint8_t* bytes, std::size_t count, int flags) {
    const cv::Mat decoded = decodedPixels(bytes, count, flags);
    return decoded.empty() ? nullptr : toImage(decoded);
}

std::uint8_t narrowed(std::uint16_t level) { return static_cast<std::uint8_t>((level * 255u + 32767u) / 65535u); }

// 16-bit BGR(A) or grey pixels through a 16-bit conversion, narrowed to 8-bit BGR(A) after it.
cv::Mat wideInSRGB(const cv::Mat& wide, const CGColorConversion& conversion) {
    const int channels = wide.channels();
    const bool grey = conversion.model() == CGColorConversion::Model::grey;
    cv::Mat out(wide.rows, wide.cols, CV_8UC(channels == 4 ? 4 : 3));
    cv::parallel_for_(cv::Range(0, wide.rows), [&](const cv::Range& rows) {
        std::vector<std::uint16_t> source(static_cast<std::size_t>(wide.cols) * 3), rgb(source.size());
        for (int y = rows.start; y < rows.end; ++y) {
            const std::uint16_t* in = wide.ptr<std::uint16_t>(y);
            std::uint8_t* target = out.ptr<std::uint8_t>(y);
            for (int x = 0; x < wide.cols; ++x) {
                const std::uint16_t* p = in + x * channels;
                if (grey) source[x] = p[0];
                else if (channels < 3) source[x * 3] = source[x * 3 + 1] = source[x * 3 + 2] = p[0];
                else source[x * 3] = p[2], source[x * 3 + 1] = p[1], source[x * 3 + 2] = p[0];
            }
            conversion.convertWide(source.data(), rgb.data(), wide.cols);
            for (int x = 0; x < wide.cols; ++x, target += out.channels()) {
                target[0] = narrowed(rgb[x * 3 + 2]);
                target[1] = narrowed(rgb[x * 3 + 1]);
                target[2] = narrowed(rgb[x * 3]);
                if (channels == 4) target[3] = narrowed(in[x * 4 + 3]);
            }
        }
    });
    return out;
}

// PNG and TIFF may hold 16 bits a channel: those convert through their profile before they are
// narrowed, so that a wide profile's shadows keep their steps. inSRGB tells whether that was done.
CGImageRef decodeProfiledWide(Format format, const std::uint8_t* bytes, std::size_t count, bool& inSRGB) {
    const cv::Mat decoded = decodedPixels(bytes, count, cv::IMREAD_UNCHANGED);
    if (decoded.empty()) return nullptr;
    if (decoded.depth() != CV_16U) return toImage(decoded);
    inSRGB = true;
    const auto conversion = CGEmbeddedProfile::conversion(format, bytes, count, CGColorConversion::Depth::sixteen);
    if (!conversion || conversion->depth() != CGColorConversion::Depth::sixteen) return toImage(decoded);
    return toImage(wideInSRGB(decoded, *conversion));
}

std::uint64_t pixelsAt(const CGImageFormats::Header& header, std::uint32_t denominator) {
    return std::uint64_t(CGImageFormats::reducedSide(header.width, denominator)) *
           CGImageFormats::reducedSide(header.height, denominator);
}

// A colour JPEG decodes to three channels either way.
int jpegFlags(std::uint32_t denominator) {
    switch (denominator) {
        case 2: return cv::IMREAD_REDUCED_COLOR_2;
        case 4: return cv::IMREAD_REDUCED_COLOR_4;
        case 8: return cv::IMREAD_REDUCED_COLOR_8;
        default: return cv::IMREAD_UNCHANGED;
    }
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
    return decode(bytes, count, 0);
}

std::optional<CGDecodedImage> CGImageCodec::decode(const std::uint8_t* bytes, std::size_t count, int minimumSide) {
    if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    const auto format = CGImageFormats::sniff(bytes, count);
    if (!format || !isComplete(*format, bytes, count)) return std::nullopt;
    // The size the header promises decides before any pixel is decoded.
    const auto header = CGImageFormats::readHeader(*format, bytes, count);
    if (!header || header->width == 0 || header->height == 0) return std::nullopt;
    if (*format == Format::jpeg && !CGImageFormats::jpegDataCanFill(bytes, count)) return std::nullopt;
    const std::uint32_t denominator =
        *format == Format::jpeg ? CGImageFormats::jpegDenominator(*header, minimumSide) : 1;
    if (denominator == 0 || pixelsAt(*header, denominator) > CGImageFormats::kMaxPixels) return std::nullopt;
    CGImageRef image;
    // Whether the decoder brought the colours into sRGB already.
    bool inSRGB = false;
    switch (*format) {
        case Format::gif: image = CGImageFormats::decodeGIF(bytes, count); break;
        case Format::heif: image = CGImageFormats::decodeHEIF(bytes, count, minimumSide); break;
        case Format::jpeg:
            // Inks convert through a CMYK profile; without one, OpenCV turns them into RGB itself.
            image = CGEmbeddedProfile::decodeCMYKJPEG(bytes, count, denominator);
            inSRGB = image != nullptr;
            if (!image) image = decodeWithOpenCV(bytes, count, jpegFlags(denominator));
            break;
        case Format::png:
        case Format::tiff: image = decodeProfiledWide(*format, bytes, count, inSRGB); break;
        case Format::bmp: {
            // OpenCV reads an OS/2 core header's colours as grey: it gets a Windows header instead.
            const auto widened = CGImageFormats::bmpWithInfoHeader(bytes, count);
            image = widened.empty() ? decodeWithOpenCV(bytes, count, cv::IMREAD_UNCHANGED)
                                    : decodeWithOpenCV(widened.data(), widened.size(), cv::IMREAD_UNCHANGED);
            break;
        }
        default: image = decodeWithOpenCV(bytes, count, cv::IMREAD_UNCHANGED); break;
    }
    if (!image) return std::nullopt;
    if (!inSRGB) image = CGEmbeddedProfile::inSRGB(*format, bytes, count, std::move(image));
    return CGDecodedImage{image, CGImageFormats::orientation(*format, bytes, count)};
}

std::optional<CGSize> CGImageCodec::storedSize(const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr || count == 0) return std::nullopt;
    const auto format = CGImageFormats::sniff(bytes, count);
    const auto header = format ? CGImageFormats::readHeader(*format, bytes, count) : std::nullopt;
    if (!header) return std::nullopt;
    return CGSize{static_cast<CGFloat>(header->width), static_cast<CGFloat>(header->height)};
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

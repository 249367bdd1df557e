// Embedded colour profiles: a picture decodes to the sRGB colours a viewer shows. Every file
// and profile is made here; the reference is the file's stored pixels converted by Little CMS.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <libheif/heif.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tiffio.h>
#include <tiffio.hxx>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "Platform/CoreGraphics/CGImageCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Profiles -------------------------------------------------------------------------------

Bytes saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

Bytes rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Bytes bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

cmsToneCurve* srgbCurve() {
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

const cmsCIExyY kD65{0.3127, 0.3290, 1};
const Bytes kAdobeRGB = rgbProfile(kD65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 563 / 256.0));
const Bytes kProPhoto = rgbProfile({0.3457, 0.3585, 1}, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                                   cmsBuildGamma(nullptr, 1.8));
const Bytes kDisplayP3 = rgbProfile(kD65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, srgbCurve());
const Bytes kSRGB = saved(cmsCreate_sRGBProfile());
const Bytes kGreyGamma1 = [] {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const Bytes bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    return bytes;
}();

// --- Pictures -------------------------------------------------------------------------------

// 32 x 16 in four columns (OpenCV's BGR order): a warm and a cool colour of middle saturation,
// a blue-violet and mid grey, all inside sRGB once converted. With alpha the third is half covered.
cv::Mat picture(bool alpha = false) {
    cv::Mat m(16, 32, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    const cv::Scalar colours[4] = {{80, 120, 200, 255}, {120, 150, 70, 255}, {190, 90, 100, 128}, {128, 128, 128, 255}};
    for (int i = 0; i < 4; ++i) m(cv::Rect(i * 8, 0, 8, 16)).setTo(colours[i]);
    if (!alpha) cv::cvtColor(m, m, cv::COLOR_BGRA2BGR);
    return m;
}

Bytes encoded(const std::string& extension, const cv::Mat& m, const std::vector<int>& parameters = {}) {
    Bytes out;
    cv::imencode(extension, m, out, parameters);
    return out;
}

Bytes jpegOf(const cv::Mat& m) { return encoded(".jpg", m, {cv::IMWRITE_JPEG_QUALITY, 95}); }

void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Segments go after the JFIF APP0 segment, as writers put them.
Bytes withSegments(Bytes jpeg, const std::vector<Bytes>& segments) {
    std::size_t at = 2;
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0) at += 2 + ((jpeg[4] << 8) | jpeg[5]);
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) jpeg.insert(jpeg.begin() + at, it->begin(), it->end());
    return jpeg;
}

Bytes segment(std::uint8_t marker, const Bytes& payload) {
    Bytes s{0xFF, marker};
    putBigEndian(s, static_cast<std::uint32_t>(payload.size() + 2), 2);
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// The profile in `parts` APP2 segments numbered from 1, of which the first `kept` are written.
Bytes withICC(Bytes jpeg, const Bytes& profile, int parts = 1, int kept = -1) {
    std::vector<Bytes> segments;
    const std::size_t piece = (profile.size() + parts - 1) / parts;
    for (int i = 0; i < (kept < 0 ? parts : kept); ++i) {
        Bytes payload{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, std::uint8_t(i + 1), std::uint8_t(parts)};
        const std::size_t from = i * piece, to = std::min(profile.size(), from + piece);
        payload.insert(payload.end(), profile.begin() + from, profile.begin() + to);
        segments.push_back(segment(0xE2, payload));
    }
    return withSegments(std::move(jpeg), segments);
}

// EXIF with one IFD entry: Orientation (0x0112), SHORT, 1 value.
Bytes withOrientation(Bytes jpeg, std::uint8_t orientation) {
    const Bytes exif{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0,
                     0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
    return withSegments(std::move(jpeg), {segment(0xE1, exif)});
}

// An iCCP chunk (name, zero, method 0, zlib data) right after IHDR.
Bytes pngWithICC(const cv::Mat& m, const Bytes& profile) {
    Bytes png = encoded(".png", m);
    uLongf size = compressBound(profile.size());
    Bytes compressed(size);
    compress(compressed.data(), &size, profile.data(), profile.size());
    Bytes chunk{'i', 'C', 'C', 'P', 'i', 'c', 'c', 0, 0};
    chunk.insert(chunk.end(), compressed.begin(), compressed.begin() + size);
    Bytes framed;
    putBigEndian(framed, static_cast<std::uint32_t>(chunk.size() - 4), 4);
    framed.insert(framed.end(), chunk.begin(), chunk.end());
    putBigEndian(framed, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))), 4);
    png.insert(png.begin() + 33, framed.begin(), framed.end());
    return png;
}

Bytes webpWithICC(const cv::Mat& m, const Bytes& profile) {
    const Bytes plain = encoded(".webp", m, {cv::IMWRITE_WEBP_QUALITY, 101});
    const WebPData image{plain.data(), plain.size()}, icc{profile.data(), profile.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    WebPMuxSetChunk(mux, "ICCP", &icc, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

Bytes tiffWithICC(const cv::Mat& bgr, const Bytes& profile) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    std::ostringstream stream;
    TIFF* file = TIFFStreamOpen("picture.tif", static_cast<std::ostream*>(&stream));
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, rgb.cols);
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, rgb.rows);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, rgb.rows);
    TIFFSetField(file, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
    for (int y = 0; y < rgb.rows; ++y) TIFFWriteScanline(file, rgb.ptr(y), y, 0);
    TIFFClose(file);
    const std::string text = stream.str();
    return Bytes(text.begin(), text.end());
}

// The picture as HEIC, in BT.709 primaries with sRGB's curve (what the decoder gives) unless
// `primaries` says otherwise, and with an ICC profile when one is given.
std::optional<Bytes> heic(const cv::Mat& bgr, int primaries = 1, const Bytes& profile = {}) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return std::nullopt;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(bgr.cols, bgr.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, bgr.cols, bgr.rows, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    cv::Mat rgb(bgr.rows, bgr.cols, CV_8UC3, plane, stride);
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(nclx, static_cast<std::uint16_t>(primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;
    heif_image_set_nclx_color_profile(image, nclx);
    if (!profile.empty()) heif_image_set_raw_color_profile(image, "prof", profile.data(), profile.size());
    // By default the encoder leaves the nclx box out for another platform's sake.
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    options->output_nclx_profile = nclx;
    heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
        auto* bytes = static_cast<Bytes*>(out);
        bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    Bytes out;
    heif_context_write(context, &writer, &out);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

// --- The reference --------------------------------------------------------------------------

// Straight RGBA, 8 bits: the pixels a file stores, as today's decoder reads them.
cv::Mat storedPixels(const Bytes& file) {
    const cv::Mat decoded = cv::imdecode(file, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    cv::Mat rgba;
    const int codes[5] = {0, cv::COLOR_GRAY2RGBA, 0, cv::COLOR_BGR2RGBA, cv::COLOR_BGRA2RGBA};
    cv::cvtColor(decoded, rgba, codes[decoded.channels()]);
    return rgba;
}

cv::Mat straightPixels(const CGImage& image) {
    cv::Mat rgba(image.height(), image.width(), CV_8UC4, const_cast<std::uint8_t*>(image.data()));
    return rgba.clone();
}

// As a viewer shows them: relative colorimetric with black point compensation into sRGB.
cv::Mat converted(const cv::Mat& rgba, const Bytes& profile) {
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const bool grey = cmsGetColorSpace(source) == cmsSigGrayData;
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, grey ? TYPE_GRAY_8 | EXTRA_SH(3) : TYPE_RGBA_8, srgb, TYPE_RGBA_8,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION | (grey ? 0 : cmsFLAGS_COPY_ALPHA));
    cv::Mat out = rgba.clone();  // a grey transform leaves alpha as it is
    for (int y = 0; y < rgba.rows; ++y) cmsDoTransform(transform, rgba.ptr(y), out.ptr(y), rgba.cols);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return out;
}

cv::Mat premultiplied(cv::Mat rgba) {
    rgba.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * p[3] + 127) / 255);
    });
    return rgba;
}

int largestDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double worst = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
    return static_cast<int>(worst);
}

struct Case {
    std::string name;
    Bytes file;
    // The profile the reference is converted through; none where the picture must stay as stored.
    Bytes profile;
    int orientation = 1;
    // The stored pixels, where OpenCV cannot read the file (HEIF).
    std::optional<cv::Mat> stored;
};

void expectShownAsAViewerShows(const Case& c) {
    SCOPED_TRACE(c.name);
    const auto decoded = CGImageCodec::decode(c.file.data(), c.file.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image->width(), 32);
    EXPECT_EQ(decoded->image->height(), 16);
    EXPECT_EQ(decoded->exifOrientation, c.orientation);
    const cv::Mat stored = c.stored ? *c.stored : storedPixels(c.file);
    const cv::Mat shown = straightPixels(*decoded->image);
    if (c.profile.empty()) {
        EXPECT_EQ(largestDifference(shown, premultiplied(stored)), 0);
        return;
    }
    const cv::Mat reference = premultiplied(converted(stored, c.profile));
    // The profile matters to these colours, so a decoder that ignores it is caught.
    ASSERT_GT(largestDifference(reference, premultiplied(stored)), 6);
    EXPECT_LE(largestDifference(shown, reference), 2);
    const cv::Vec4b grey = shown.at<cv::Vec4b>(8, 28);
    EXPECT_LE(std::max({grey[0], grey[1], grey[2]}) - std::min({grey[0], grey[1], grey[2]}), 1) << "grey stays grey";
}

}  // namespace

TEST(ColourProfile, PicturesWithAProfileShowTheirColoursInSRGB) {
    cv::Mat grey;
    cv::cvtColor(picture(), grey, cv::COLOR_BGR2GRAY);
    const Case cases[] = {
        {"Adobe RGB JPEG, turned", withICC(withOrientation(jpegOf(picture()), 6), kAdobeRGB), kAdobeRGB, 6},
        {"Adobe RGB JPEG in two segments", withICC(jpegOf(picture()), kAdobeRGB, 2), kAdobeRGB},
        {"ProPhoto PNG with alpha", pngWithICC(picture(true), kProPhoto), kProPhoto},
        {"Display P3 WebP", webpWithICC(picture(), kDisplayP3), kDisplayP3},
        {"Adobe RGB TIFF", tiffWithICC(picture(), kAdobeRGB), kAdobeRGB},
        {"grey PNG with a linear grey profile", pngWithICC(grey, kGreyGamma1), kGreyGamma1},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

// Without a usable profile a picture decodes exactly as it did before profiles were read.
TEST(ColourProfile, PicturesWithoutAUsableProfileStayAsStored) {
    Bytes garbage(600);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Bytes truncated(kAdobeRGB.begin(), kAdobeRGB.begin() + kAdobeRGB.size() / 2);
    const Case cases[] = {
        {"no profile", jpegOf(picture()), {}},
        {"sRGB profile", pngWithICC(picture(), kSRGB), {}},
        {"garbage profile", withICC(jpegOf(picture()), garbage), {}},
        {"truncated profile", pngWithICC(picture(true), truncated), {}},
        {"one segment of two", withICC(jpegOf(picture()), kAdobeRGB, 2, 1), {}},
        {"grey profile on colour pixels", tiffWithICC(picture(), kGreyGamma1), {}},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

TEST(ColourProfile, HEIFColourFromAProfileOrFromPrimaries) {
    const auto plain = heic(picture());
    if (!plain) GTEST_SKIP() << "libheif has no HEVC encoder here";
    // The same pixels in BT.709/sRGB: what the decoder gives before any conversion.
    const auto stored = CGImageCodec::decode(plain->data(), plain->size());
    ASSERT_TRUE(stored);
    const cv::Mat pixels = straightPixels(*stored->image);
    const Case cases[] = {
        {"Display P3 profile", *heic(picture(), 1, kDisplayP3), kDisplayP3, 1, pixels},
        {"Display P3 primaries (nclx)", *heic(picture(), heif_color_primaries_SMPTE_EG_432_1), kDisplayP3, 1, pixels},
        {"BT.709 primaries with sRGB's curve (nclx)", *plain, {}, 1, pixels},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

TEST(ColourProfile, ASavedCopyHoldsTheConvertedColours) {
    const Bytes file = withICC(jpegOf(picture()), kAdobeRGB);
    const auto decoded = CGImageCodec::decode(file.data(), file.size());
    ASSERT_TRUE(decoded);
    const auto png = CGImageCodec::encodePNG(*decoded->image);
    ASSERT_TRUE(png);
    const auto reopened = CGImageCodec::decode(png->data(), png->size());
    ASSERT_TRUE(reopened);
    const cv::Mat reference = converted(storedPixels(file), kAdobeRGB);
    EXPECT_LE(largestDifference(straightPixels(*reopened->image), reference), 2);
}

// The HEVC encoder behind libheif keeps one block for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

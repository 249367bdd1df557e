// Embedded colour profiles: a picture decodes to the sRGB colours a viewer shows. Every file
// and profile is made here; the reference is the file's stored pixels converted by Little CMS.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "tests/Support/PictureFiles.h"
#include "tests/Support/ProfiledPictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ProfiledPictures::jpegWithICC;
using ProfiledPictures::pngWithICC;
using ProfiledPictures::webpWithICC;

using ProfiledPictures::icc;
using ProfiledPictures::Profile;

const Bytes kAdobeRGB = icc(Profile::adobeRGB);
const Bytes kProPhoto = icc(Profile::proPhoto);
const Bytes kDisplayP3 = icc(Profile::displayP3);
const Bytes kSRGB = icc(Profile::sRGB);
const Bytes kGreyGamma1 = icc(Profile::linearGrey);

// 32 x 16 in four columns (OpenCV's BGR order): a warm and a cool colour of middle saturation,
// a blue-violet and mid grey, all inside sRGB once converted. With alpha the third is half covered.
cv::Mat picture(bool alpha = false) {
    cv::Mat m(16, 32, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    const cv::Scalar colours[4] = {{80, 120, 200, 255}, {120, 150, 70, 255}, {190, 90, 100, 128}, {128, 128, 128, 255}};
    for (int i = 0; i < 4; ++i) m(cv::Rect(i * 8, 0, 8, 16)).setTo(colours[i]);
    if (!alpha) cv::cvtColor(m, m, cv::COLOR_BGRA2BGR);
    return m;
}

Bytes rgbBytes(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return Bytes(rgb.data, rgb.data + rgb.total() * 3);
}

Bytes encoded(const std::string& extension, const cv::Mat& m, const std::vector<int>& parameters = {}) {
    Bytes out;
    cv::imencode(extension, m, out, parameters);
    return out;
}

Bytes jpegOf(const cv::Mat& m) { return encoded(".jpg", m, {cv::IMWRITE_JPEG_QUALITY, 95}); }
Bytes pngOf(const cv::Mat& m) { return encoded(".png", m); }
Bytes webpOf(const cv::Mat& m) { return encoded(".webp", m, {cv::IMWRITE_WEBP_QUALITY, 101}); }  // lossless
Bytes tiffWithICC(const cv::Mat& m, const Bytes& profile) {
    return PictureFiles::tiff(m.cols, m.rows, rgbBytes(m), 1, profile);
}
std::optional<Bytes> heicOf(const cv::Mat& m, int primaries, const Bytes& profile = {}) {
    return PictureFiles::heic(m.cols, m.rows, rgbBytes(m), primaries, profile);
}

// EXIF with one IFD entry, Orientation (0x0112), SHORT, 1 value, in an APP1 segment first.
Bytes withOrientation(Bytes jpeg, std::uint8_t orientation) {
    const Bytes app1{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0,
                     0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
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
        {"Adobe RGB JPEG, turned", jpegWithICC(withOrientation(jpegOf(picture()), 6), kAdobeRGB), kAdobeRGB, 6},
        {"Adobe RGB JPEG in two segments", jpegWithICC(jpegOf(picture()), kAdobeRGB, 2), kAdobeRGB},
        {"ProPhoto PNG with alpha", pngWithICC(pngOf(picture(true)), kProPhoto), kProPhoto},
        {"Display P3 WebP", webpWithICC(webpOf(picture()), kDisplayP3), kDisplayP3},
        {"Adobe RGB TIFF", tiffWithICC(picture(), kAdobeRGB), kAdobeRGB},
        {"grey PNG with a linear grey profile", pngWithICC(pngOf(grey), kGreyGamma1), kGreyGamma1},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

// Without a usable profile a picture decodes exactly as it did before profiles were read.
TEST(ColourProfile, PicturesWithoutAUsableProfileStayAsStored) {
    Bytes garbage(600);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Bytes truncated(kAdobeRGB.begin(), kAdobeRGB.begin() + kAdobeRGB.size() / 2);
    // Signatures no profile has, in the header's device class and colour space.
    Bytes unknownKinds = kAdobeRGB;
    std::fill(unknownKinds.begin() + 12, unknownKinds.begin() + 20, 0xB4);
    const Case cases[] = {
        {"no profile", jpegOf(picture()), {}},
        {"sRGB profile", pngWithICC(pngOf(picture()), kSRGB), {}},
        {"garbage profile", jpegWithICC(jpegOf(picture()), garbage), {}},
        {"truncated profile", pngWithICC(pngOf(picture(true)), truncated), {}},
        {"unknown class and colour space", jpegWithICC(jpegOf(picture()), unknownKinds), {}},
        {"one segment of two", jpegWithICC(jpegOf(picture()), kAdobeRGB, 2, 1), {}},
        {"grey profile on colour pixels", tiffWithICC(picture(), kGreyGamma1), {}},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

TEST(ColourProfile, HEIFColourFromAProfileOrFromPrimaries) {
    const auto plain = heicOf(picture(), 1);
    if (!plain) GTEST_SKIP() << "libheif has no HEVC encoder here";
    // The same pixels in BT.709/sRGB: what the decoder gives before any conversion.
    const auto stored = CGImageCodec::decode(plain->data(), plain->size());
    ASSERT_TRUE(stored);
    const cv::Mat pixels = straightPixels(*stored->image);
    const Case cases[] = {
        {"Display P3 profile", *heicOf(picture(), 1, kDisplayP3), kDisplayP3, 1, pixels},
        {"Display P3 primaries (nclx)", *heicOf(picture(), 12), kDisplayP3, 1, pixels},
        {"BT.709 primaries with sRGB's curve (nclx)", *plain, {}, 1, pixels},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

TEST(ColourProfile, ASavedCopyHoldsTheConvertedColours) {
    const Bytes file = jpegWithICC(jpegOf(picture()), kAdobeRGB);
    const auto decoded = CGImageCodec::decode(file.data(), file.size());
    ASSERT_TRUE(decoded);
    const auto png = CGImageCodec::encodePNG(*decoded->image);
    ASSERT_TRUE(png);
    const auto reopened = CGImageCodec::decode(png->data(), png->size());
    ASSERT_TRUE(reopened);
    const cv::Mat reference = converted(storedPixels(file), kAdobeRGB);
    EXPECT_LE(largestDifference(straightPixels(*reopened->image), reference), 2);
}

// Embedded colour profiles: a picture decodes to the sRGB colours a viewer shows. Every file
// and profile is made here; the reference is the file's stored pixels converted by Little CMS.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "Platform/CoreGraphics/CGColorConversionCache.h"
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
const Bytes kCMYK = icc(Profile::cmyk);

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

// --- CMYK ------------------------------------------------------------------------------------

using ProfiledPictures::CMYKForm;

namespace {

// 32 x 16 in four columns of inks (C, M, Y, K; 0 no ink): a skin tone, a green, a deep blue and
// a rich black.
Bytes inkColumns() {
    const std::uint8_t columns[4][4] = {{13, 90, 115, 5}, {180, 20, 200, 10}, {230, 170, 10, 30}, {150, 130, 120, 240}};
    Bytes inks;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) inks.insert(inks.end(), columns[x / 8], columns[x / 8] + 4);
    return inks;
}

// The inks the file stores through the profile, relative colorimetric with black point compensation.
cv::Mat inksInSRGB(const Bytes& file, bool inverted, const Bytes& profile) {
    const Bytes stored = ProfiledPictures::storedInks(file);
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_RGB_8,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    cv::Mat rgb(16, 32, CV_8UC3), rgba;
    cmsDoTransform(transform, stored.data(), rgb.data, 32 * 16);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

}  // namespace

TEST(ColourProfile, CMYKJPEGsShowTheirInksThroughTheirProfile) {
    struct InkCase {
        std::string name;
        CMYKForm form;
        // Shown small: decoded at half size.
        int minimumSide = 0;
    };
    const InkCase cases[] = {
        {"Adobe's inverted CMYK", CMYKForm::adobe},
        {"plain CMYK", CMYKForm::plain},
        {"Adobe's inverted YCCK", CMYKForm::adobeYCCK},
        {"inverted CMYK halved for the grid", CMYKForm::adobe, 8},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = jpegWithICC(ProfiledPictures::cmykJPEG(32, 16, inkColumns(), c.form), kCMYK);
        const cv::Mat reference = inksInSRGB(file, c.form != CMYKForm::plain, kCMYK);
        // OpenCV's own conversion of the inks is far from it.
        ASSERT_GT(largestDifference(reference, storedPixels(file)), 6);
        const auto decoded = CGImageCodec::decode(file.data(), file.size(), c.minimumSide);
        ASSERT_TRUE(decoded);
        const cv::Mat shown = straightPixels(*decoded->image);
        if (c.minimumSide == 0) {
            EXPECT_LE(largestDifference(shown, reference), 2);
            continue;
        }
        ASSERT_EQ(shown.cols, 16);
        ASSERT_EQ(shown.rows, 8);
        // Each column's middle against its colour: the reduction blends colours only where columns meet.
        for (int column = 0; column < 4; ++column) {
            const cv::Vec4b colour = reference.at<cv::Vec4b>(8, column * 8 + 4);
            const cv::Mat middle(6, 2, CV_8UC4, cv::Scalar(colour[0], colour[1], colour[2], colour[3]));
            EXPECT_LE(largestDifference(shown(cv::Rect(column * 4 + 1, 1, 2, 6)), middle), 2) << "column " << column;
        }
    }
}

TEST(ColourProfile, CMYKJPEGsWithoutAUsableProfileKeepOpenCVsConversion) {
    const Bytes plain = ProfiledPictures::cmykJPEG(32, 16, inkColumns(), CMYKForm::adobe);
    const Case cases[] = {
        {"no profile", plain, {}, 1, std::nullopt},
        {"an RGB profile", jpegWithICC(plain, kAdobeRGB), {}, 1, std::nullopt},
    };
    for (const Case& c : cases) expectShownAsAViewerShows(c);
}

// libjpeg's complaint about a damaged file comes back as a refusal, not the end of the process.
TEST(ColourProfile, ADamagedCMYKJPEGIsRefused) {
    Bytes file = jpegWithICC(ProfiledPictures::cmykJPEG(32, 16, inkColumns(), CMYKForm::adobe), kCMYK);
    const Bytes huffmanTable{0xFF, 0xC4};
    const auto table = std::search(file.begin(), file.end(), huffmanTable.begin(), huffmanTable.end());
    ASSERT_NE(table, file.end());
    // The counts of codes of each length: more codes than a table holds.
    std::fill(table + 5, table + 21, 0xFF);
    EXPECT_FALSE(CGImageCodec::decode(file.data(), file.size()));
}

// --- 16 bits ---------------------------------------------------------------------------------

namespace {

// 64 x 8, 16 bits a channel: a ramp through the shadows, where 8 bits hold few steps, over a
// ramp through the middle tones. With alpha the right half is half covered.
cv::Mat wideRamp(int channels) {
    cv::Mat m(8, 64, CV_16UC(channels));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint16_t* p = m.ptr<std::uint16_t>(y) + x * channels;
            const int base = y < 4 ? 0 : 20000;
            const int bgr[3] = {base + x * 37 + y * 5, base + x * 61, base + x * 97 + y * 11};
            for (int c = 0; c < std::min(channels, 3); ++c) p[c] = static_cast<std::uint16_t>(bgr[c]);
            if (channels == 4) p[3] = x < 32 ? 65535 : 32768;
        }
    return m;
}

Bytes wideTIFFOf(const cv::Mat& bgr, const Bytes& profile) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const auto* samples = rgb.ptr<std::uint16_t>();
    return ProfiledPictures::wideTIFFWithICC(rgb.cols, rgb.rows, {samples, samples + rgb.total() * 3}, profile);
}

std::uint8_t narrowedLevel(std::uint16_t level) { return static_cast<std::uint8_t>((level * 255u + 32767u) / 65535u); }

// The file's 16-bit pixels converted at 16 bits, then narrowed: premultiplied RGBA.
cv::Mat convertedWide(const Bytes& file, const Bytes& profile) {
    const cv::Mat stored = cv::imdecode(file, cv::IMREAD_UNCHANGED);
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const int channels = stored.channels();
    const cmsUInt32Number input = channels == 1 ? TYPE_GRAY_16 : channels == 3 ? TYPE_BGR_16 : TYPE_BGRA_16;
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, input, srgb, TYPE_RGBA_16, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | (channels == 4 ? cmsFLAGS_COPY_ALPHA : 0));
    cv::Mat wide(stored.rows, stored.cols, CV_16UC4, cv::Scalar::all(65535)), out(stored.rows, stored.cols, CV_8UC4);
    for (int y = 0; y < stored.rows; ++y) cmsDoTransform(transform, stored.ptr(y), wide.ptr(y), stored.cols);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    for (std::size_t i = 0; i < wide.total() * 4; ++i) out.data[i] = narrowedLevel(wide.ptr<std::uint16_t>()[i]);
    return premultiplied(out);
}

}  // namespace

TEST(ColourProfile, SixteenBitPicturesConvertBeforeTheyAreNarrowed) {
    cv::Mat grey;
    cv::extractChannel(wideRamp(3), grey, 1);
    const struct {
        std::string name;
        Bytes file, profile;
    } cases[] = {
        {"ProPhoto PNG", pngWithICC(pngOf(wideRamp(3)), kProPhoto), kProPhoto},
        {"ProPhoto PNG with alpha", pngWithICC(pngOf(wideRamp(4)), kProPhoto), kProPhoto},
        {"ProPhoto TIFF", wideTIFFOf(wideRamp(3), kProPhoto), kProPhoto},
        {"grey PNG with a linear grey profile", pngWithICC(pngOf(grey), kGreyGamma1), kGreyGamma1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat reference = convertedWide(c.file, c.profile);
        // Narrowed first, the shadows lose steps the profile then spreads apart.
        cv::Mat narrowedFirst;
        storedPixels(c.file).convertTo(narrowedFirst, CV_8U, 1.0 / 257.0);
        ASSERT_GT(largestDifference(premultiplied(converted(narrowedFirst, c.profile)), reference), 1);
        const auto decoded = CGImageCodec::decode(c.file.data(), c.file.size());
        ASSERT_TRUE(decoded);
        EXPECT_LE(largestDifference(straightPixels(*decoded->image), reference), 1);
    }
}

TEST(ColourProfile, SixteenBitPicturesWithoutAProfileAreNarrowedAsBefore) {
    const Bytes file = pngOf(wideRamp(3));
    cv::Mat narrowed;
    cv::imdecode(file, cv::IMREAD_UNCHANGED).convertTo(narrowed, CV_8U, 1.0 / 257.0);
    cv::cvtColor(narrowed, narrowed, cv::COLOR_BGR2RGBA);
    for (const Bytes& f : {file, pngWithICC(file, kSRGB)}) {
        const auto decoded = CGImageCodec::decode(f.data(), f.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(largestDifference(straightPixels(*decoded->image), narrowed), 0);
    }
}

// --- Kept conversions ------------------------------------------------------------------------

namespace {

using CGColorConversionCache::conversionsBuilt;
using Depth = CGColorConversion::Depth;
using Model = CGColorConversion::Model;

}  // namespace

// Every test here names its profiles apart from the other tests', so they start unkept.
TEST(ColourProfile, PicturesWithTheSameProfileShareOneConversion) {
    const Bytes adobe = ProfiledPictures::renamed(kAdobeRGB, 0xA1);
    const Bytes proPhoto = ProfiledPictures::renamed(kProPhoto, 0xA1);
    cv::Mat other = picture();
    cv::flip(other, other, 1);
    const struct {
        std::string name;
        Bytes file, profile;
        int built;
    } steps[] = {
        {"a first Adobe RGB JPEG", jpegWithICC(jpegOf(picture()), adobe), adobe, 1},
        {"another Adobe RGB picture, a PNG", pngWithICC(pngOf(other), adobe), adobe, 0},
        {"a ProPhoto JPEG", jpegWithICC(jpegOf(picture()), proPhoto), proPhoto, 1},
        {"the first again", jpegWithICC(jpegOf(picture()), adobe), adobe, 0},
        {"a 16-bit Adobe RGB PNG: other pixels", pngWithICC(pngOf(wideRamp(3)), adobe), adobe, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = conversionsBuilt();
        const auto decoded = CGImageCodec::decode(step.file.data(), step.file.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(conversionsBuilt() - before, std::uint64_t(step.built));
        // Each through its own profile, not the one kept before it.
        const cv::Mat reference = cv::imdecode(step.file, cv::IMREAD_UNCHANGED).depth() == CV_16U
                                      ? convertedWide(step.file, step.profile)
                                      : premultiplied(converted(storedPixels(step.file), step.profile));
        EXPECT_LE(largestDifference(straightPixels(*decoded->image), reference), 2);
    }
}

TEST(ColourProfile, KeptConversionsAreFoundByTheProfilesBytes) {
    const Bytes adobe = ProfiledPictures::renamed(kAdobeRGB, 0xB1);
    const Bytes copy = adobe;  // the same bytes elsewhere
    const auto kept = CGColorConversionCache::conversion(adobe.data(), adobe.size(), Model::rgb);
    ASSERT_TRUE(kept);
    EXPECT_EQ(CGColorConversionCache::conversion(copy.data(), copy.size(), Model::rgb), kept);
    const Bytes proPhoto = ProfiledPictures::renamed(kProPhoto, 0xB1);
    EXPECT_NE(CGColorConversionCache::conversion(proPhoto.data(), proPhoto.size(), Model::rgb), kept);
    EXPECT_NE(CGColorConversionCache::conversion(adobe.data(), adobe.size(), Model::rgb, Depth::sixteen), kept);
    // No conversion is kept as such: sRGB is not tried again.
    const Bytes srgb = ProfiledPictures::renamed(kSRGB, 0xB1);
    EXPECT_FALSE(CGColorConversionCache::conversion(srgb.data(), srgb.size(), Model::rgb));
    const auto before = conversionsBuilt();
    EXPECT_FALSE(CGColorConversionCache::conversion(srgb.data(), srgb.size(), Model::rgb));
    EXPECT_EQ(conversionsBuilt(), before);
}

TEST(ColourProfile, TheLeastRecentlyUsedConversionMakesRoom) {
    const auto conversionOf = [](std::uint8_t id) {
        const Bytes profile = ProfiledPictures::renamed(kDisplayP3, id);
        return CGColorConversionCache::conversion(profile.data(), profile.size(), Model::rgb);
    };
    const auto first = conversionOf(0xC0);
    for (std::uint8_t id = 1; id <= CGColorConversionCache::kCapacity; ++id) conversionOf(0xC0 + id);
    const auto before = conversionsBuilt();
    conversionOf(0xC0 + CGColorConversionCache::kCapacity);
    EXPECT_EQ(conversionsBuilt(), before) << "the latest is kept";
    EXPECT_NE(conversionOf(0xC0), first) << "the oldest was dropped";
    EXPECT_EQ(conversionsBuilt(), before + 1);
}

// The grid decodes on several workers at once, through one kept conversion.
TEST(ColourProfile, OneKeptConversionServesSeveralThreads) {
    const Bytes profile = ProfiledPictures::renamed(kDisplayP3, 0xD1);
    const Bytes file = pngWithICC(pngOf(wideRamp(4)), profile);
    const cv::Mat reference = convertedWide(file, profile);
    std::vector<cv::Mat> shown(4);
    std::vector<std::thread> workers;
    for (cv::Mat& out : shown)
        workers.emplace_back([&file, &out] {
            for (int i = 0; i < 5; ++i) {
                const auto decoded = CGImageCodec::decode(file.data(), file.size());
                if (decoded) out = straightPixels(*decoded->image);
            }
        });
    for (std::thread& worker : workers) worker.join();
    for (const cv::Mat& out : shown) {
        ASSERT_FALSE(out.empty());
        EXPECT_LE(largestDifference(out, reference), 1);
    }
}

// The files people have open as a viewer shows them: BMP, a JPEG with data after its picture,
// AVIF, a photo over the pixel budget (reduced), and a HEIF's stored thumbnail when shown small.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PixelProbe.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "tests/Support/PictureFiles.h"

namespace {

using PictureFiles::BMPKind;
using PictureFiles::Bytes;

// The test picture's colours: the green band along the top, red on the left, blue on the right.
void expectPicture(const CGImage& image, const std::string& what) {
    // The probe points scale with the image, so one check serves full and reduced decodes: at 48 ×
    // 32 they are (24, 4), (6, 24) and (42, 24), well inside their colour areas. The tolerance of
    // 12 leaves room for lossy coding.
    const int w = image.width(), h = image.height();
    EXPECT_TRUE(near(pixelAt(image, w / 2, h / 8), {20, 200, 20, 255}, 12)) << what << ": top band";
    EXPECT_TRUE(near(pixelAt(image, w / 8, h * 3 / 4), {230, 20, 20, 255}, 12)) << what << ": left";
    EXPECT_TRUE(near(pixelAt(image, w * 7 / 8, h * 3 / 4), {20, 20, 230, 255}, 12)) << what << ": right";
}

// Takes its first argument by value, so the caller's picture stays intact to be joined with
// another trailer or compared against later.
Bytes concatenated(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// What a motion photo appends: an MP4's boxes, with JPEG-like markers inside and no end marker last.
Bytes movieTrailer() {
    // A box opens with its own length, big-endian and counting itself: these 12 + 12 bytes make
    // the 24 it states.
    Bytes movie{0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2',
                0, 0, 0, 0,  'i', 's', 'o', 'm', 'm', 'p', '4', '2'};
    // 0x1008 is the 8 bytes of this header plus the 0x1000 filler bytes pushed below, so the
    // markers after them lie outside the box.
    const Bytes mdat{0, 0, 0x10, 0x08, 'm', 'd', 'a', 't'};
    movie.insert(movie.end(), mdat.begin(), mdat.end());
    for (int i = 0; i < 0x1000; ++i) movie.push_back(static_cast<std::uint8_t>((i * 131) ^ (i >> 3)));
    // Start of image, start of scan and end of image, then one more byte. A search backwards from
    // the end of the file meets this end marker before the picture's own.
    const Bytes markers{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0xFF, 0xD9, 0x17};
    return concatenated(movie, markers);
}

// A vendor's metadata block after the picture: text, then its own length.
Bytes metadataTrailer() {
    const std::string text = "<trailer version=\"1\"><depth offset=\"0\"/></trailer>";
    Bytes trailer(text.begin(), text.end());
    // Lowest byte first: the text's 50 characters give 50, 0, 0, 0.
    for (int i = 0; i < 4; ++i) trailer.push_back(static_cast<std::uint8_t>(text.size() >> (8 * i)));
    return trailer;
}

// Index of the 0xFF of the last such marker, or 0 when there is none. Plain byte search works in
// scan data because a coded 0xFF is followed there by a zero byte. The input must not be empty,
// since size() - 1 would wrap.
std::size_t lastMarker(const Bytes& jpeg, std::uint8_t marker) {
    for (std::size_t at = jpeg.size() - 1; at > 0; --at)
        if (jpeg[at - 1] == 0xFF && jpeg[at] == marker) return at - 1;
    return 0;
}

}  // namespace

TEST(PictureFormats, FilesAViewerShowsOpenWithTheirSizeOrientationAndPixels) {
    const Bytes jpeg = PictureFiles::jpeg(48, 32), progressive = PictureFiles::jpeg(48, 32, 1, true);
    struct Row {
        std::string what;
        Bytes bytes;
        // Points at a local of the test that outlives the rows; null means the colours alone are
        // checked.
        const Bytes* samePixelsAs = nullptr;  // the picture without what follows it
    };
    std::vector<Row> rows = {
        {"24-bit BMP", PictureFiles::bmp(48, 32, BMPKind::rgb24)},
        {"32-bit BMP, its unused byte zero", PictureFiles::bmp(48, 32, BMPKind::rgb32)},
        {"top-down BMP", PictureFiles::bmp(48, 32, BMPKind::topDown24)},
        {"OS/2 BMP", PictureFiles::bmp(48, 32, BMPKind::os2Core24)},
        {"JPEG with a motion photo's video after it", concatenated(jpeg, movieTrailer()), &jpeg},
        {"JPEG with a metadata trailer", concatenated(jpeg, metadataTrailer()), &jpeg},
        {"progressive JPEG with a video after it", concatenated(progressive, movieTrailer()), &progressive},
        {"JPEG padded with zeros", concatenated(jpeg, Bytes(64, 0)), &jpeg},
    };
    // The writer may return nothing, in which case the test runs without this row.
    if (auto avif = PictureFiles::avif(48, 32)) rows.push_back({"AVIF", *avif});
    for (const Row& row : rows) {
        const auto decoded = CGImageCodec::decode(row.bytes.data(), row.bytes.size());
        // Records the failure and moves on, so one format that does not open doesn't hide the
        // results of those after it.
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
            // Compared as one run of 48 × 32 × 4 = 6,144 bytes, that is with rows of 192 bytes.
            // Equality is exact: trailing data must not change a single byte.
            EXPECT_TRUE(std::equal(plain->image->data(), plain->image->data() + 48 * 32 * 4, decoded->image->data()))
                << row.what;
        }
    }
}

TEST(PictureFormats, AJpegCutBeforeItsEndIsStillRefused) {
    const Bytes jpeg = PictureFiles::jpeg(48, 32), progressive = PictureFiles::jpeg(48, 32, 1, true);
    // Without a scan marker the helper returns 0, the row below would be an empty file, and its
    // refusal would prove nothing.
    ASSERT_GT(lastMarker(progressive, 0xDA), 0u);
    // One byte short leaves the final 0xFF without its 0xD9. The row with zeros drops 40 bytes and
    // adds 64, so it is longer than the whole picture and its length can't give the cut away.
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
    // 12,000 × 9,000: 108 MP.
    const Bytes photo = PictureFiles::jpegByRows(12000, 9000);
    // Half size is the least reduction that fits, and a minimum side may ask for more: 1,000
    // allows an eighth, whose shorter side is 1,125, while 4,000 stays at half because a quarter
    // would leave 2,250.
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
    const Bytes png = PictureFiles::pngPromising(20000, 20000);
    Bytes tiff{'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};  // one directory: width and height, LONG
    // Tags 0x0100 and 0x0101, type 4, count 1, value 0x4E20 = 20,000, all little-endian.
    for (std::uint8_t tag : {0, 1}) tiff.insert(tiff.end(), {tag, 1, 4, 0, 1, 0, 0, 0, 0x20, 0x4E, 0, 0});
    // A zero offset to the next directory ends the chain.
    tiff.insert(tiff.end(), 4, 0);
    Bytes bmpBomb = PictureFiles::bmp(8, 8, BMPKind::rgb24);
    // Width is at byte 18 of a BMP and height at 22, both little-endian, so the pixel data of the
    // 8 × 8 file stays as it was.
    for (int at : {18, 22}) bmpBomb[at] = 0x20, bmpBomb[at + 1] = 0x4E, bmpBomb[at + 2] = 0, bmpBomb[at + 3] = 0;
    for (const Bytes& bomb : {png, tiff, bmpBomb}) {
        // The size must be readable first: it shows that the header parses, so the refusal below
        // isn't owed to a malformed one.
        const auto promised = CGImageCodec::storedSize(bomb.data(), bomb.size());
        ASSERT_TRUE(promised);
        EXPECT_EQ(promised->width, 20000);
        EXPECT_EQ(promised->height, 20000);
        EXPECT_FALSE(CGImageCodec::decode(bomb.data(), bomb.size()));
    }
}

TEST(PictureFormats, AHeifShownSmallDecodesItsStoredThumbnailWhenItIsLargeEnough) {
    const auto file = PictureFiles::heic(512, 256, 128);
    if (!file) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const struct {
        // The thumbnail is 128 × 64. A minimum of 64 equals its shorter side and still takes it,
        // 65 is one too many, and 0 asks for the full picture.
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

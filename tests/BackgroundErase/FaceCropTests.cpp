// The face crop searched on a reduced turned copy against the crop searched in and cut from the
// whole turned picture.
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "tests/Support/SamplePhotos.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

UIImageRef pictureOf(const cv::Mat& rgba) {
    return UIImage::create(CGImage::create(rgba.cols, rgba.rows, std::vector<std::uint8_t>(rgba.datastart, rgba.dataend)));
}

// The portrait turned by the angle about its centre, corners filled with its own edge.
cv::Mat tilted(const cv::Mat& rgba, double degrees) {
    cv::Mat turned;
    const cv::Mat rotation = cv::getRotationMatrix2D(cv::Point2f(rgba.cols / 2.f, rgba.rows / 2.f), degrees, 1);
    cv::warpAffine(rgba, turned, rotation, rgba.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return turned;
}

cv::Mat pixelsOf(const UIImageRef& image) {
    const CGImageRef& bitmap = image->cgImage();
    return cv::Mat(bitmap->height(), bitmap->width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap->data()),
                   bitmap->bytesPerRow());
}

}  // namespace

TEST(FaceCrop, ReducedSearchCropsWhatTheWholePictureCrops) {
    struct Case {
        const char* name;
        cv::Mat rgba;
        bool face;
    };
    const Case cases[] = {
        {"portrait 2048 x 1278", personPhotoRGBA(2048, 1278), true},
        {"portrait 1024 x 640", personPhotoRGBA(1024, 640), true},
        {"portrait under the search side", personPhotoRGBA(480, 300), true},
        {"portrait tilted 12 degrees", tilted(personPhotoRGBA(2048, 1278), 12), true},
        {"portrait tilted -20 degrees", tilted(personPhotoRGBA(1600, 1000), -20), true},
        {"no face", cv::Mat(900, 1400, CV_8UC4, cv::Scalar(90, 140, 200, 255)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIImageRef picture = pictureOf(c.rgba);
        const UIImageRef reduced = BackgroundEraseModel::cropFace(picture);
        const UIImageRef whole = BackgroundEraseModel::cropFaceFromWholePicture(picture);
        ASSERT_EQ(reduced != nullptr, c.face);
        ASSERT_EQ(whole != nullptr, c.face);
        if (!c.face) continue;
        EXPECT_EQ(reduced->size(), (CGSize{512, 512}));
        EXPECT_EQ(reduced->scale(), 1);
        // One resampling instead of two, from a box found a pixel or two apart: 2 to 8 levels on
        // average; a crop 8 pixels off gives 20 and more.
        cv::Mat apart;
        cv::absdiff(pixelsOf(reduced), pixelsOf(whole), apart);
        const cv::Scalar difference = cv::mean(apart);
        for (int k = 0; k < 4; ++k) EXPECT_LT(difference[k], 10) << "channel " << k;
    }
}

/*
 * Paints the synthetic portrait the window tests open, and measures pictures byte by byte so a
 * test can judge an effect in numbers. The painter and the two rectangles share one fixed pixel
 * grid, so moving the figure means moving them as well. The measuring functions read four bytes
 * per pixel and ignore the fourth; the caller must pass a rectangle that is not empty and lies
 * inside the image.
 */
#include "tests/EndToEnd/EditorWindowPictures.h"

#include "Platform/CoreGraphics/CGImageCodec.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace windowtest {

namespace {
constexpr int kWidth = 1536, kHeight = 2048;
}

// Spans x 618 to 918 and y 700 to 1000. It starts just below the hair, which ends at y 694, and
// its corners still fall inside the head's ellipse.
CGRect personFace() { return {{kWidth / 2.0 - 150, 700}, {300, 300}}; }
// Ends at x 300 and y 440, clear of the head and above the shoulders, so it covers nothing but the
// checks.
CGRect backgroundWindow() { return {{60, 200}, {240, 240}}; }

void writePersonPhoto(const fs::path& path) {
    cv::Mat picture(kHeight, kWidth, CV_8UC4);
    // Leaves and bark: fine stripes and checks that a blur turns into an even grey-green.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Integer division makes squares of 6 pixels: x 0 to 5 gives 0, x 6 to 11 gives 1, and
            // the parity of the sum alternates the two shades.
            const bool check = ((x / 6) + (y / 6)) % 2 == 0;
            const int v = check ? 200 : 40;
            // Channels are in red, green, blue, alpha order, not OpenCV's usual blue first,
            // because the bytes go unchanged into CGImage. A light square is (100, 200, 150).
            picture.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(v / 2), static_cast<uchar>(v),
                                                    static_cast<uchar>(v * 3 / 4), 255);
        }
    const cv::Point centre(kWidth / 2, 850);
    const int r = 260;
    // Painted from back to front: shoulders, neck, head, hair, then features, each covering part
    // of the last. As y grows downward, 180 to 360 degrees is the upper half, with its top at 2048
    // - 1040 = 1008.
    cv::ellipse(picture, cv::Point(centre.x, kHeight), cv::Size(r * 3, r * 4), 0, 180, 360,
                cv::Scalar(40, 60, 140, 255), cv::FILLED);
    cv::rectangle(picture, cv::Rect(centre.x - r / 2, centre.y + r / 2, r, r), cv::Scalar(224, 180, 150, 255), cv::FILLED);
    cv::ellipse(picture, centre, cv::Size(r * 8 / 10, r), 0, 0, 360, cv::Scalar(224, 180, 150, 255), cv::FILLED, cv::LINE_AA);
    cv::ellipse(picture, cv::Point(centre.x, centre.y - r * 6 / 10), cv::Size(r * 85 / 100, r / 2), 0, 180, 360,
                cv::Scalar(60, 40, 30, 255), cv::FILLED, cv::LINE_AA);
    const int eyeY = centre.y - r / 5, eyeX = r * 35 / 100;
    for (int side : {-1, 1}) {
        const cv::Point eye(centre.x + side * eyeX, eyeY);
        cv::ellipse(picture, eye, cv::Size(r / 5, r / 9), 0, 0, 360, cv::Scalar(250, 250, 250, 255), cv::FILLED, cv::LINE_AA);
        cv::circle(picture, eye, r / 10, cv::Scalar(50, 30, 20, 255), cv::FILLED, cv::LINE_AA);
        cv::line(picture, eye + cv::Point(-r / 6, -r / 6), eye + cv::Point(r / 6, -r / 6), cv::Scalar(70, 50, 40, 255),
                 r / 18 + 1, cv::LINE_AA);
    }
    cv::line(picture, cv::Point(centre.x, eyeY), cv::Point(centre.x - r / 12, centre.y + r / 5),
             cv::Scalar(180, 130, 110, 255), r / 25 + 1, cv::LINE_AA);
    cv::ellipse(picture, cv::Point(centre.x, centre.y + r * 45 / 100), cv::Size(r / 4, r / 12), 0, 0, 180,
                cv::Scalar(150, 60, 60, 255), r / 15 + 1, cv::LINE_AA);
    // A matrix that allocated its own memory has no gaps between rows, so this range is exactly
    // width times height times 4 bytes.
    std::vector<std::uint8_t> rgba(picture.datastart, picture.dataend);
    auto jpeg = CGImageCodec::encodeJPEG(*CGImage::create(kWidth, kHeight, std::move(rgba)), 0.95);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
}

// Standard deviation of brightness, found in one pass from the sums of values and squares. The
// unblurred checks have luminances of 164.4 and 32.88, giving about 66 in equal shares; an even
// surface gives 0.
double luminanceSpread(const CGImage& image, const CGRect& rect) {
    double sum = 0, squares = 0;
    int count = 0;
    for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height); ++y)
        for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width); ++x) {
            const std::uint8_t* p = image.row(y) + x * 4;
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l, squares += l * l, ++count;
        }
    const double mean = sum / count;
    // Rounding can push the variance of a flat area slightly below zero, and the square root would
    // then be NaN.
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

// Averages over channels, not pixels: a difference of 30 in red alone counts as 10.
double meanDifference(const CGImage& a, const CGImage& b, const CGRect& rect) {
    double total = 0;
    int count = 0;
    for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height); ++y)
        for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width); ++x)
            for (int c = 0; c < 3; ++c, ++count) total += std::abs(int(a.row(y)[x * 4 + c]) - int(b.row(y)[x * 4 + c]));
    return total / count;
}

CGImageRef newestPicture(const fs::path& folder) {
    fs::path newest;
    auto when = fs::file_time_type::min();
    // Starting from the earliest time lets the first file qualify. On equal times the one listed
    // later wins, and directory order is unspecified.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.' && entry.last_write_time() >= when)
            newest = entry.path(), when = entry.last_write_time();
    if (newest.empty()) return nullptr;
    std::ifstream in(newest, std::ios::binary);
    // The extra parentheses stop this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = CGImageCodec::decode(bytes.data(), bytes.size());
    return decoded ? decoded->image : nullptr;
}

}  // namespace windowtest

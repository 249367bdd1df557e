// Runs the basic removal engine and OpenCV's inpainting methods on one picture and mask,
// and prints for each the wall time and the PSNR and SSIM of the filled area against the
// original. Usage: InpaintBench [picture mask] [--out folder] [--repeat N]. Without files it makes a
// 2048 × 1536 photograph-like picture and a blob mask of 5 % of its area. --repeat N keeps
// the fastest of N runs of each method.

#include "Src/Inference/ExemplarInpainter.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/xphoto.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sky gradient, a sun, layered hills with texture and grain: enough structure for patches to matter.
cv::Mat makePicture(cv::Size size) {
    cv::Mat picture(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        // t runs from 0 at the top to just under 1 at the bottom, taking the colour from (235,
        // 200, 150) to nearly (175, 160, 180).
        const double t = static_cast<double>(y) / size.height;
        picture.row(y).setTo(cv::Scalar(235 - 60 * t, 200 - 40 * t, 150 + 30 * t));  // BGR
    }
    cv::circle(picture, {size.width * 3 / 4, size.height / 5}, size.height / 12, cv::Scalar(170, 235, 255), cv::FILLED,
               cv::LINE_AA);
    // The fixed seed makes repeated runs of one build draw the same picture, so their figures can
    // be compared. Bushes and grain draw from this one generator, so changing the number of bushes
    // changes the grain too.
    cv::RNG rng(2026);
    const cv::Scalar greens[] = {{60, 140, 90}, {40, 110, 70}, {30, 80, 50}};
    for (int layer = 0; layer < 3; ++layer) {
        std::vector<cv::Point> hill{{0, size.height}};
        // Layers are painted from far to near, each covering the lower part of the one before. At
        // a height of 1536 the bases are about 691, 922 and 1152, and the two waves move a ridge
        // by at most 85 pixels either way.
        const double base = size.height * (0.45 + 0.15 * layer);
        for (int x = 0; x <= size.width; x += 16)
            hill.emplace_back(x, static_cast<int>(base + 60 * std::sin(x * 0.004 + layer * 1.7) +
                                                  25 * std::sin(x * 0.013 + layer)));
        hill.emplace_back(size.width, size.height);
        cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{hill}, greens[layer], cv::LINE_AA);
    }
    for (int i = 0; i < 400; ++i) {  // bushes and stones
        const cv::Point c(rng.uniform(0, size.width), rng.uniform(size.height / 2, size.height));
        // The upper bound of uniform is excluded, so radii run from 4 to 21.
        const int r = rng.uniform(4, 22);
        cv::circle(picture, c, r, cv::Scalar(rng.uniform(20, 90), rng.uniform(60, 150), rng.uniform(20, 90)),
                   cv::FILLED, cv::LINE_AA);
    }
    // Signed 16-bit, because about half of the noise is negative and an 8-bit matrix would cut it
    // to zero.
    cv::Mat grain(size, CV_16SC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 6);
    cv::Mat result;
    // The inputs differ in type, so OpenCV needs the output type named. The sum is clamped to
    // 0..255 instead of wrapping.
    cv::add(picture, grain, result, cv::noArray(), CV_8UC3);
    return result;
}

cv::Mat makeMask(cv::Size size, double share) {
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    const cv::Point centre(size.width * 2 / 5, size.height * 3 / 5);
    int radius = 4;
    while (cv::countNonZero(mask) < share * size.area()) {
        // Each attempt starts from an empty mask and the same seed, so the final blob does not
        // depend on traces of smaller attempts.
        mask.setTo(0);
        cv::RNG blob(17);
        for (int i = 0; i < 6; ++i) {
            const cv::Point offset(blob.uniform(-radius, radius), blob.uniform(-radius / 2, radius / 2));
            cv::ellipse(mask, centre + offset, cv::Size(radius, radius * 2 / 3), blob.uniform(0, 180), 0, 360,
                        cv::Scalar(255), cv::FILLED);
        }
        radius += 4;
    }
    return mask;
}

double psnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    // Squared differences reach 65,025, far beyond what 8 bits hold, so the matrix is widened
    // before the multiplication.
    diff.convertTo(diff, CV_64F);
    diff = diff.mul(diff);
    // The mean is one value per channel in a four-element scalar whose last element is 0 here;
    // summing it and dividing by 3 averages the channels.
    const double mse = cv::sum(cv::mean(diff, mask))[0] / 3.0;
    // Identical areas, or an empty mask, would divide by zero and get 99 instead. An error of
    // 65.025 gives 10 · log10(1000) = 30 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Mean SSIM (Gaussian 11 × 11, σ 1.5) over the masked pixels, averaged across channels.
double ssim(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    // The usual SSIM constants for 8-bit values, (0.01 × 255)² and (0.03 × 255)². They keep the
    // quotient stable where the picture is dark or flat.
    const double c1 = 6.5025, c2 = 58.5225;
    cv::Mat x, y;
    a.convertTo(x, CV_32F);
    b.convertTo(y, CV_32F);
    // The blur gives a weighted local mean. It runs over the whole picture, so scores near the
    // mask's rim also take in known pixels outside it.
    auto g = [](const cv::Mat& m) {
        cv::Mat out;
        cv::GaussianBlur(m, out, cv::Size(11, 11), 1.5);
        return out;
    };
    const cv::Mat mx = g(x), my = g(y);
    // Variance is the mean of the squares minus the square of the mean; the covariance follows the
    // same pattern.
    const cv::Mat sxx = g(x.mul(x)) - mx.mul(mx), syy = g(y.mul(y)) - my.mul(my), sxy = g(x.mul(y)) - mx.mul(my);
    // Scalar::all is needed: a bare number would be added to the first channel only.
    const cv::Scalar k1 = cv::Scalar::all(c1), k2 = cv::Scalar::all(c2);
    cv::Mat num = (2 * mx.mul(my) + k1).mul(2 * sxy + k2);
    cv::Mat den = (mx.mul(mx) + my.mul(my) + k1).mul(sxx + syy + k2);
    cv::Mat map;
    cv::divide(num, den, map);
    return cv::sum(cv::mean(map, mask))[0] / 3.0;
}

struct Result {
    std::string name;
    double seconds;
    cv::Mat image;
};

// Set from the command line before the first timing and kept at 1 or more, so timed always has an
// image to return.
int repeats = 1;

// The fastest of `repeats` runs, which is the least disturbed by other work on the machine.
Result timed(const std::string& name, const std::function<cv::Mat()>& work) {
    Result result{name, 1e30, {}};
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        cv::Mat image = work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The matrix is shared, not copied. That holds because each work function makes a fresh
        // output in every run.
        if (seconds < result.seconds) result = {name, seconds, image};
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outFolder = ".";
    std::vector<std::string> files;
    // An option without its value at the end of the line counts as a file name. A repeat count
    // that is not a number reads as 0 and becomes 1.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) outFolder = argv[++i];
        else if (arg == "--repeat" && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
        else files.push_back(arg);
    }
    cv::Mat picture, mask;  // BGR picture, 8-bit mask (non-zero = remove)
    // Any number of files other than two leads to the generated picture and mask.
    if (files.size() == 2) {
        picture = cv::imread(files[0], cv::IMREAD_COLOR);
        mask = cv::imread(files[1], cv::IMREAD_GRAYSCALE);
        if (picture.empty() || mask.empty() || picture.size() != mask.size()) {
            std::fprintf(stderr, "cannot read a picture and a mask of one size\n");
            return 1;
        }
        // Makes the mask strictly 0 or 255: 127 becomes 0 and 128 becomes 255. Faint greys from
        // compression would otherwise count as removal, and inverting it for xphoto relies on the
        // two exact values.
        mask = mask > 127;
    } else {
        picture = makePicture({2048, 1536});
        mask = makeMask(picture.size(), 0.05);
    }
    std::printf("picture %d x %d, mask %.2f %%\n", picture.cols, picture.rows,
                100.0 * cv::countNonZero(mask) / picture.total());

    std::vector<Result> results;
    // Overwritten in every repeat, so these describe the last run, while the table shows the
    // fastest.
    double phases[3] = {0, 0, 0};
    int steps = 0;
    results.push_back(timed("basic engine", [&] {
        cv::Mat rgba, maskRGBA;
        cv::cvtColor(picture, rgba, cv::COLOR_BGR2RGBA);
        cv::cvtColor(mask, maskRGBA, cv::COLOR_GRAY2RGBA);
        steps = 0;
        // The conversions to RGBA above are in the method's total time but not in the preparation
        // phase, so the three phases add up to less than the total.
        auto t0 = std::chrono::steady_clock::now();
        ExemplarInpainter engine;
        engine.prepare(rgba, maskRGBA);
        engine.initializeThings();
        auto t1 = std::chrono::steady_clock::now();
        // The composition runs only when the fill loop returns true; the callback counts its
        // steps.
        if (engine.runLoop([&](float) { ++steps; })) engine.generateInpaintedImage();
        auto t2 = std::chrono::steady_clock::now();
        cv::Mat out;
        cv::cvtColor(engine.returnImage(), out, cv::COLOR_RGBA2BGR);
        auto t3 = std::chrono::steady_clock::now();
        phases[0] = std::chrono::duration<double>(t1 - t0).count();
        phases[1] = std::chrono::duration<double>(t2 - t1).count();
        phases[2] = std::chrono::duration<double>(t3 - t2).count();
        return out;
    }));
    // The neighbourhood in pixels, shared by both cv::inpaint methods so that they compare on
    // equal terms.
    const double radius = 3;
    results.push_back(timed("cv::inpaint Telea", [&] {
        cv::Mat out;
        cv::inpaint(picture, mask, out, radius, cv::INPAINT_TELEA);
        return out;
    }));
    results.push_back(timed("cv::inpaint Navier-Stokes", [&] {
        cv::Mat out;
        cv::inpaint(picture, mask, out, radius, cv::INPAINT_NS);
        return out;
    }));
    results.push_back(timed("xphoto FSR fast", [&] {
        cv::Mat out;
        cv::xphoto::inpaint(picture, 255 - mask, out, cv::xphoto::INPAINT_FSR_FAST);  // its mask marks known pixels
        return out;
    }));

    std::printf("basic engine, last run: preparation %.3f s, fill and composition %.3f s (%d steps), delivery %.3f s\n",
                phases[0], phases[1], steps - 1, phases[2]);
    // The basic engine must stay first in the list: the other times are divided by its time, and
    // its own row reads 1.00.
    const double reference = results[0].seconds;
    std::printf("%-28s %10s %8s %8s %8s\n", "method", "seconds", "x basic", "PSNR", "SSIM");
    std::vector<cv::Mat> row{picture};
    for (const Result& r : results) {
        // The scores compare with the input picture. When files are given, that picture still
        // holds whatever the mask covers, so a high score means closeness to it, not a convincing
        // removal.
        std::printf("%-28s %10.3f %8.2f %8.2f %8.4f\n", r.name.c_str(), r.seconds, r.seconds / reference,
                    psnr(r.image, picture, mask), ssim(r.image, picture, mask));
        row.push_back(r.image);
    }
    cv::Mat shown;
    // A deep copy, so that marking the mask in magenta leaves the input untouched.
    picture.copyTo(shown);
    shown.setTo(cv::Scalar(255, 0, 255), mask);
    row[0] = shown;
    cv::Mat sideBySide;
    // Needs equal heights and types. Five pictures of 2048 × 1536 make a strip 10,240 wide, which
    // the quarter scale below turns into 2560 × 384.
    cv::hconcat(row, sideBySide);
    cv::resize(sideBySide, sideBySide, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
    // The output folder has to exist already, as imwrite does not create one.
    cv::imwrite(outFolder + "/inpaint-comparison.png", sideBySide);
    // File numbers follow the order in which the methods were added: 0 is the basic engine, 1
    // Telea, 2 Navier-Stokes and 3 FSR.
    for (size_t i = 0; i < results.size(); ++i)
        cv::imwrite(outFolder + "/inpaint-" + std::to_string(i) + ".png", results[i].image);
    std::printf("wrote %s/inpaint-comparison.png and inpaint-0..%zu.png\n", outFolder.c_str(), results.size() - 1);
    return 0;
}

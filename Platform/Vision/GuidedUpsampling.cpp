#include "Platform/Vision/GuidedUpsampling.h"

#include "Platform/Vision/AreaResize.h"
#include "Platform/Vision/GuidedFilter.h"
#include "Platform/Vision/GuidedRows.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The enlarged probability is kept in 12-bit fixed point, so that every sum of the first stage
// is a whole number: exact, and nothing drifts down a band. A quarter of a thousandth is far
// below one level of the mask.
constexpr int kProbabilityBits = 12;
constexpr int kProbabilityOne = 1 << kProbabilityBits;
// OpenCV's 8-bit linear resize weighs with 11-bit integers.
constexpr int kWeightBits = 11;

int mirrored(int i, int size) { return cv::borderInterpolate(i, size, cv::BORDER_REFLECT); }

// Where a linear enlargement reads along one axis, as OpenCV places it: target d reads source
// `first` with 1 - weight and `second` with weight, both clamped to the edge.
struct LinearTaps {
    LinearTaps(int sourceSize, int targetSize) {
        const double scale = 1.0 / (static_cast<double>(targetSize) / sourceSize);
        for (int d = 0; d < targetSize; ++d) {
            float f = static_cast<float>((d + 0.5) * scale - 0.5);
            int s = cvFloor(f);
            f -= static_cast<float>(s);
            if (s < 0) f = 0, s = 0;
            if (s >= sourceSize - 1) f = 0, s = sourceSize - 1;
            first.push_back(s);
            second.push_back(std::min(s + 1, sourceSize - 1));
            weight.push_back(f);
            firstFixed.push_back(cv::saturate_cast<std::int16_t>((1.f - f) * (1 << kWeightBits)));
            secondFixed.push_back(cv::saturate_cast<std::int16_t>(f * (1 << kWeightBits)));
        }
    }
    std::vector<int> first, second;
    std::vector<float> weight;
    std::vector<std::int32_t> firstFixed, secondFixed;  // the weights as the 8-bit resize rounds them
};

// The working-size inputs of the filter, each row with `radius` mirrored samples on both sides.
struct Inputs {
    int width = 0, height = 0, radius = 0;
    int padded() const { return width + 2 * radius; }
    cv::Mat guide;  // CV_8U grey
    cv::Mat rough;  // CV_16U probability in fixed point
    cv::Mat lines;  // CV_32F: the row's a, then its b
    std::vector<int> pads;  // padSources
};

// Where the pads of a row of `width` samples with `radius` on both sides copy from.
std::vector<int> padSources(int width, int radius) {
    std::vector<int> sources;
    for (int j = 0; j < radius; ++j) sources.push_back(radius + mirrored(j - radius, width));
    for (int j = 0; j < radius; ++j) sources.push_back(radius + mirrored(width + j, width));
    return sources;
}

template <class T>
void mirrorPads(T* row, int width, const std::vector<int>& sources) {
    const int radius = static_cast<int>(sources.size()) / 2;
    for (int j = 0; j < radius; ++j) row[j] = row[sources[j]], row[radius + width + j] = row[sources[radius + j]];
}

// Runs band(begin, end) over `bands` bands of [0, height) on all cores.
template <class Band>
void overBands(int height, int bands, const Band& band) {
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) band(height * b / bands, height * (b + 1) / bands);
    });
}

void makeInputs(const GuidedRows& steps, const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int bands,
                Inputs& in) {
    const int w = working.width, r = in.radius;
    in.guide.create(working.height, in.padded(), CV_8U);
    in.rough.create(working.height, in.padded(), CV_16U);
    const bool same = rgba.size() == working, halved = rgba.cols == 2 * w && rgba.rows == 2 * working.height;
    // Other reductions keep OpenCV's area weights, made whole first.
    const cv::Mat reduced = same || halved ? cv::Mat() : areaResized(rgba, working);
    const LinearTaps across(probability.cols, w), down(probability.rows, working.height);
    overBands(working.height, bands, [&](int begin, int end) {
        // The probability rows these rows read, enlarged across once.
        thread_local std::vector<float> enlarged;
        const int first = down.first[begin], last = down.second[end - 1];
        enlarged.resize(static_cast<size_t>(last - first + 1) * w);
        for (int y = first; y <= last; ++y) {
            const float* p = probability.ptr<float>(y);
            float* e = enlarged.data() + static_cast<size_t>(y - first) * w;
            for (int x = 0; x < w; ++x)
                e[x] = p[across.first[x]] * (1.f - across.weight[x]) + p[across.second[x]] * across.weight[x];
        }
        for (int y = begin; y < end; ++y) {
            std::uint8_t* g = in.guide.ptr<std::uint8_t>(y);
            if (halved) steps.halvedGrey(rgba.ptr<std::uint8_t>(2 * y), rgba.ptr<std::uint8_t>(2 * y + 1), w, g + r);
            else steps.grey((same ? rgba : reduced).ptr<std::uint8_t>(y), w, g + r);
            mirrorPads(g, w, in.pads);
            std::uint16_t* p = in.rough.ptr<std::uint16_t>(y);
            steps.roughRow(enlarged.data() + static_cast<size_t>(down.first[y] - first) * w,
                           enlarged.data() + static_cast<size_t>(down.second[y] - first) * w, down.weight[y], w,
                           kProbabilityOne, p + r);
            mirrorPads(p, w, in.pads);
        }
    });
}

// What one band of rows keeps between rows; one per thread, kept between runs.
struct BandScratch {
    void reserve(int padded, int maskRows, int outWidth) {
        for (auto& v : sums) v.assign(padded, 0);
        for (auto& v : windows) v.resize(padded + 1);
        sumA.assign(padded, 0.f), sumB.assign(padded, 0.f);
        for (auto& v : means) v.resize(padded);
        mask.resize(static_cast<size_t>(maskRows) * padded);
        upper.resize(outWidth), lower.resize(outWidth);
        upper16.resize(outWidth), lower16.resize(outWidth);
    }
    std::vector<std::int32_t> sums[4];     // column sums of guide, guide², rough, guide · rough, padded
    std::vector<std::int32_t> windows[6];  // their window sums across, and two rows of scratch
    std::vector<float> sumA, sumB, means[4];  // column sums of a and b; scratch for their windows
    std::vector<std::uint8_t> mask;  // the band's mask rows at the working size
    std::vector<std::int32_t> upper, lower;  // mask rows enlarged across
    std::vector<std::uint16_t> upper16, lower16;
};

struct Enlargement {
    Enlargement(cv::Size from, cv::Size to)
        : from(from), to(to), across(from.width, to.width), down(from.height, to.height),
          doubled(to.width == 2 * from.width && to.height == 2 * from.height) {}
    cv::Size from, to;
    LinearTaps across, down;
    bool doubled;  // exactly twice the size: OpenCV's weights are quarters
};

void enlargeAcross(const std::uint8_t* row, const LinearTaps& across, std::int32_t* out) {
    for (int x = 0; x < static_cast<int>(across.first.size()); ++x)
        out[x] = row[across.first[x]] * across.firstFixed[x] + row[across.second[x]] * across.secondFixed[x];
}

// Output rows whose upper source row is in [y0, y1), from the band's mask rows starting at y0.
void enlargeBand(const GuidedRows& steps, BandScratch& s, int width, int y0, int y1, const Enlargement& e, cv::Mat& out) {
    int upperRow = -1, lowerRow = -1;
    auto source = [&](int y) { return s.mask.data() + static_cast<size_t>(y - y0) * width; };
    auto across = [&](int y, bool upper) {
        if (e.doubled) steps.doubledAcross(source(y), width, (upper ? s.upper16 : s.lower16).data());
        else enlargeAcross(source(y), e.across, (upper ? s.upper : s.lower).data());
    };
    const auto begin = std::lower_bound(e.down.first.begin(), e.down.first.end(), y0) - e.down.first.begin();
    for (int Y = static_cast<int>(begin); Y < out.rows && e.down.first[Y] < y1; ++Y) {
        const int top = e.down.first[Y], bottom = e.down.second[Y];
        if (top != upperRow && top == lowerRow) {
            std::swap(s.upper, s.lower), std::swap(s.upper16, s.lower16);
            std::swap(upperRow, lowerRow);
        } else if (top != upperRow) {
            across(top, true);
            upperRow = top;
        }
        if (bottom != lowerRow) {
            across(bottom, false);
            lowerRow = bottom;
        }
        std::uint8_t* o = out.ptr<std::uint8_t>(Y);
        if (e.doubled) {
            steps.doubledDown(s.upper16.data(), s.lower16.data(), e.down.secondFixed[Y] >> (kWeightBits - 2), out.cols, o);
            continue;
        }
        // OpenCV's rounding: see doubledDown.
        const std::int32_t w0 = e.down.firstFixed[Y], w1 = e.down.secondFixed[Y];
        const std::int32_t *u = s.upper.data(), *l = s.lower.data();
        if (w1 == 0)
            for (int x = 0; x < out.cols; ++x) o[x] = static_cast<std::uint8_t>((u[x] + (1 << 10) - 1) >> kWeightBits);
        else
            for (int x = 0; x < out.cols; ++x)
                o[x] = static_cast<std::uint8_t>((((w0 * (u[x] >> 4)) >> 16) + ((w1 * (l[x] >> 4)) >> 16) + 2) >> 2);
    }
}

// Rows [y0, y1) of lines a, b: each fits the rough mask in its windows, from column sums that
// slide down the band.
void lineBand(const GuidedRows& steps, Inputs& in, int y0, int y1, float eps, BandScratch& s) {
    const int h = in.height, w = in.width, r = in.radius, n = in.padded();
    const float toMean = 1.f / static_cast<float>((2 * r + 1) * (2 * r + 1)), toMeanRough = toMean / kProbabilityOne;
    std::int32_t* sums[4] = {s.sums[0].data(), s.sums[1].data(), s.sums[2].data(), s.sums[3].data()};
    std::int32_t* windows[6];
    for (int q = 0; q < 6; ++q) windows[q] = s.windows[q].data();
    auto guide = [&](int y) { return in.guide.ptr<std::uint8_t>(mirrored(y, h)); };
    auto rough = [&](int y) { return in.rough.ptr<std::uint16_t>(mirrored(y, h)); };
    for (int k = -r; k <= r; ++k) steps.moveColumnSums(guide(y0 + k), rough(y0 + k), nullptr, nullptr, n, sums);
    for (int y = y0; y < y1; ++y) {
        if (y > y0) steps.moveColumnSums(guide(y + r), rough(y + r), guide(y - r - 1), rough(y - r - 1), n, sums);
        float* a = in.lines.ptr<float>(y);
        float* b = a + n;
        steps.fitLines(sums, w, r, toMean, toMeanRough, eps, windows, a + r, b + r);
        mirrorPads(a, w, in.pads), mirrorPads(b, w, in.pads);
    }
}

// Mask rows [y0, maskEnd) into s.mask: the mean line of each window applied to the guide.
void maskBand(const GuidedRows& steps, const Inputs& in, int y0, int maskEnd, BandScratch& s) {
    const int h = in.height, w = in.width, r = in.radius, n = in.padded();
    const float toMean = 1.f / static_cast<float>((2 * r + 1) * (2 * r + 1));
    float* means[4];
    for (int q = 0; q < 4; ++q) means[q] = s.means[q].data();
    auto lineA = [&](int y) { return in.lines.ptr<float>(mirrored(y, h)); };
    for (int k = -r; k <= r; ++k) steps.moveLineSums(lineA(y0 + k), lineA(y0 + k) + n, nullptr, nullptr, n, s.sumA.data(), s.sumB.data());
    for (int y = y0; y < maskEnd; ++y) {
        if (y > y0)
            steps.moveLineSums(lineA(y + r), lineA(y + r) + n, lineA(y - r - 1), lineA(y - r - 1) + n, n, s.sumA.data(),
                               s.sumB.data());
        steps.applyLines(s.sumA.data(), s.sumB.data(), in.guide.ptr<std::uint8_t>(y) + r, w, r, toMean, means,
                         s.mask.data() + static_cast<size_t>(y - y0) * w);
    }
}

}  // namespace

namespace GuidedUpsampling {

cv::Mat upsampledStepByStep(const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int radius, double eps) {
    cv::Mat guide = areaResized(rgba, working), rough;
    cv::cvtColor(guide, guide, cv::COLOR_RGBA2GRAY);
    cv::resize(probability, rough, working, 0, 0, cv::INTER_LINEAR);
    cv::Mat mask;
    guidedFiltered(guide, rough, radius, eps).convertTo(mask, CV_8U, 255);  // saturates below 0 and above 1
    if (working != rgba.size()) cv::resize(mask, mask, rgba.size(), 0, 0, cv::INTER_LINEAR);
    return mask;
}

cv::Mat upsampled(const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int radius, double eps) {
    return upsampled(rgba, probability, working, radius, eps, GuidedRowsWide::available());
}

cv::Mat upsampled(const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int radius, double eps, bool wide) {
    CV_Assert(rgba.type() == CV_8UC4 && probability.type() == CV_32FC1);
    CV_Assert(working.width <= rgba.cols && working.height <= rgba.rows);
    const std::int64_t window = (2 * radius + 1) * (2 * radius + 1);
    // The first stage's sums stay within 32 bits up to a radius of 22; the model asks for 8.
    if (window * 255 * kProbabilityOne >= (std::int64_t(1) << 31))
        return upsampledStepByStep(rgba, probability, working, radius, eps);
    const GuidedRows& steps = wide ? GuidedRowsWide::rows : GuidedRowsPortable::rows;

    thread_local Inputs kept;  // the caller's; the workers read it through this reference
    Inputs& in = kept;
    in.width = working.width, in.height = working.height, in.radius = radius;
    in.pads = padSources(working.width, radius);
    // A few bands per thread, the same number for each, so that every worker stays busy to the
    // end; each long enough that its sliding sums start (2 radius + 1 rows) a small part of its work.
    const int threads = std::max(1, cv::getNumThreads());
    const int perThread = std::max(1, std::min(4, working.height / (threads * std::max(16, 4 * radius))));
    const int bands = std::min(working.height, threads * perThread);
    makeInputs(steps, rgba, probability, working, bands, in);

    cv::Mat out(rgba.size(), CV_8U);
    // The same photo sizes come again and again: the enlargement's taps are kept.
    thread_local std::unique_ptr<Enlargement> keptEnlargement;
    if (!keptEnlargement || keptEnlargement->from != working || keptEnlargement->to != rgba.size())
        keptEnlargement = std::make_unique<Enlargement>(working, rgba.size());
    const Enlargement& enlargement = *keptEnlargement;
    const bool enlarge = working != rgba.size();
    const int h = in.height, w = in.width;
    in.lines.create(h, 2 * in.padded(), CV_32F);
    overBands(h, bands, [&](int y0, int y1) {
        thread_local BandScratch s;
        s.reserve(in.padded(), 0, 0);
        lineBand(steps, in, y0, y1, static_cast<float>(eps), s);
    });
    overBands(h, bands, [&](int y0, int y1) {
        thread_local BandScratch s;
        const int maskEnd = std::min(h, y1 + 1);  // one row past the band's for the enlargement
        s.reserve(in.padded(), maskEnd - y0, out.cols);
        maskBand(steps, in, y0, maskEnd, s);
        if (enlarge) enlargeBand(steps, s, w, y0, y1, enlargement, out);
        else
            for (int y = y0; y < y1; ++y) std::copy_n(s.mask.data() + static_cast<size_t>(y - y0) * w, w, out.ptr<std::uint8_t>(y));
    });
    return out;
}

}  // namespace GuidedUpsampling

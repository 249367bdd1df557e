#include "Platform/Vision/GuidedFilter.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <vector>

namespace {

// Rows per band: enough that the 2r + 1 rows each band sums before its first row stay a
// small share of its work.
constexpr int kBandRows = 48;

int mirrored(int i, int size) { return cv::borderInterpolate(i, size, cv::BORDER_REFLECT); }

// Where the window of each column gains and loses a column as it moves right, mirrored at the edges.
struct Window {
    Window(int size, int radius) : entering(size), leaving(size), radius(radius), scale(1.0 / ((2.0 * radius + 1) * (2.0 * radius + 1))) {
        for (int x = 0; x < size; ++x) entering[x] = mirrored(x + radius + 1, size), leaving[x] = mirrored(x - radius, size);
    }
    std::vector<int> entering, leaving;
    int radius;
    double scale;  // sums to means over the whole square
};

// Column sums of a band slide down it: a row's values enter with +1 and leave with -1.
// The guide's sums are whole numbers, exact; the others are kept in double so they do not drift.
struct FitSums {
    explicit FitSums(int width) : i(width, 0), ii(width, 0), p(width, 0.0), ip(width, 0.0) {}
    void add(const std::uint8_t* guide, const float* src, int sign) {
        const int width = static_cast<int>(i.size());
        for (int x = 0; x < width; ++x) {
            const int g = guide[x];
            i[x] += sign * g;
            ii[x] += sign * g * g;
            p[x] += sign * src[x];
            ip[x] += sign * (static_cast<float>(g) * src[x]);
        }
    }
    std::vector<std::int32_t> i, ii;
    std::vector<double> p, ip;
};

struct LineSums {
    explicit LineSums(int width) : a(width, 0.0), b(width, 0.0) {}
    void add(const float* la, const float* lb, int sign) {
        const int width = static_cast<int>(a.size());
        for (int x = 0; x < width; ++x) a[x] += sign * la[x], b[x] += sign * lb[x];
    }
    std::vector<double> a, b;
};

// Rows [begin, end): the line a · I + b that fits src best in each window.
void fitLines(const cv::Mat& guide, const cv::Mat& src, const Window& window, float eps, int begin, int end, cv::Mat& a,
              cv::Mat& b) {
    const int width = src.cols, height = src.rows, r = window.radius;
    FitSums sums(width);
    auto addRow = [&](int y, int sign) {
        y = mirrored(y, height);
        sums.add(guide.ptr<std::uint8_t>(y), src.ptr<float>(y), sign);
    };
    for (int k = -r; k <= r; ++k) addRow(begin + k, 1);
    for (int y = begin; y < end; ++y) {
        if (y > begin) addRow(y + r, 1), addRow(y - r - 1, -1);
        std::int32_t si = 0, sii = 0;
        double sp = 0, sip = 0;
        for (int k = -r; k <= r; ++k) {
            const int x = mirrored(k, width);
            si += sums.i[x], sii += sums.ii[x], sp += sums.p[x], sip += sums.ip[x];
        }
        float* ay = a.ptr<float>(y);
        float* by = b.ptr<float>(y);
        for (int x = 0; x < width; ++x) {
            const float meanI = static_cast<float>(si * window.scale), meanII = static_cast<float>(sii * window.scale);
            const float meanP = static_cast<float>(sp * window.scale), meanIP = static_cast<float>(sip * window.scale);
            ay[x] = (meanIP - meanI * meanP) / (meanII - meanI * meanI + eps);
            by[x] = meanP - ay[x] * meanI;
            const int in = window.entering[x], out = window.leaving[x];
            si += sums.i[in] - sums.i[out], sii += sums.ii[in] - sums.ii[out];
            sp += sums.p[in] - sums.p[out], sip += sums.ip[in] - sums.ip[out];
        }
    }
}

// Rows [begin, end): the mean line of each window applied to the guide.
void applyLines(const cv::Mat& guide, const cv::Mat& a, const cv::Mat& b, const Window& window, int begin, int end,
                cv::Mat& result) {
    const int width = a.cols, height = a.rows, r = window.radius;
    LineSums sums(width);
    auto addRow = [&](int y, int sign) {
        y = mirrored(y, height);
        sums.add(a.ptr<float>(y), b.ptr<float>(y), sign);
    };
    for (int k = -r; k <= r; ++k) addRow(begin + k, 1);
    for (int y = begin; y < end; ++y) {
        if (y > begin) addRow(y + r, 1), addRow(y - r - 1, -1);
        double sa = 0, sb = 0;
        for (int k = -r; k <= r; ++k) sa += sums.a[mirrored(k, width)], sb += sums.b[mirrored(k, width)];
        const std::uint8_t* g = guide.ptr<std::uint8_t>(y);
        float* q = result.ptr<float>(y);
        for (int x = 0; x < width; ++x) {
            q[x] = static_cast<float>(sa * window.scale) * g[x] + static_cast<float>(sb * window.scale);
            const int in = window.entering[x], out = window.leaving[x];
            sa += sums.a[in] - sums.a[out], sb += sums.b[in] - sums.b[out];
        }
    }
}

template <class Band>
void overBands(int height, const Band& band) {
    const int bands = (height + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) band(b * kBandRows, std::min(height, (b + 1) * kBandRows));
    });
}

}  // namespace

cv::Mat guidedFiltered(const cv::Mat& guide, const cv::Mat& src, int radius, double eps) {
    CV_Assert(guide.type() == CV_8UC1 && src.type() == CV_32FC1 && guide.size() == src.size());
    const Window window(src.cols, radius);
    cv::Mat a(src.size(), CV_32F), b(src.size(), CV_32F), result(src.size(), CV_32F);
    overBands(src.rows, [&](int begin, int end) { fitLines(guide, src, window, static_cast<float>(eps), begin, end, a, b); });
    overBands(src.rows, [&](int begin, int end) { applyLines(guide, a, b, window, begin, end, result); });
    return result;
}

#include "Platform/Vision/AreaResize.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One source sample's share of one result sample along an axis.
struct Share {
    int target, source;
    float weight;
};

// The shares along one axis, in OpenCV's order and with its rounding: a cell of `scale`
// source samples per result sample, partly covered samples at both ends.
std::vector<Share> sharesAlong(int sourceSize, int targetSize, int channels, double scale) {
    std::vector<Share> shares;
    shares.reserve(static_cast<size_t>(sourceSize) * 2);
    for (int d = 0; d < targetSize; ++d) {
        const double from = d * scale, to = from + scale;
        const double cell = std::min(scale, sourceSize - from);
        int first = static_cast<int>(std::ceil(from)), last = static_cast<int>(std::floor(to));
        last = std::min(last, sourceSize - 1);
        first = std::min(first, last);
        if (first - from > 1e-3) shares.push_back({d * channels, (first - 1) * channels, float((first - from) / cell)});
        for (int s = first; s < last; ++s) shares.push_back({d * channels, s * channels, float(1.0 / cell)});
        if (to - last > 1e-3)
            shares.push_back({d * channels, last * channels, float(std::min(std::min(to - last, 1.), cell) / cell)});
    }
    return shares;
}

// One source row reduced along x into `row`, which starts at zero; the channel count is fixed
// at compile time so that the samples of one pixel go through together.
template <int Channels>
void reduceAcross(const std::uint8_t* source, const std::vector<Share>& across, float* row) {
    for (const Share& share : across) {
        const std::uint8_t* s = source + share.source;
        float* r = row + share.target;
        for (int c = 0; c < Channels; ++c) r[c] += s[c] * share.weight;
    }
}

#ifdef __SSE2__
// A pixel's four samples in one register, summed over its shares before one store: the same
// products and additions in the same order as above.
template <>
void reduceAcross<4>(const std::uint8_t* source, const std::vector<Share>& across, float* row) {
    const __m128i zero = _mm_setzero_si128();
    const Share* share = across.data();
    const Share* const end = share + across.size();
    while (share != end) {
        const int target = share->target;
        __m128 sum = _mm_setzero_ps();
        for (; share != end && share->target == target; ++share) {
            std::int32_t pixel;
            std::memcpy(&pixel, source + share->source, sizeof pixel);
            const __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero), zero);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(share->weight)));
        }
        _mm_storeu_ps(row + target, sum);
    }
}
#endif

void reduceAcross(const std::uint8_t* source, int channels, const std::vector<Share>& across, float* row) {
    switch (channels) {
        case 1: return reduceAcross<1>(source, across, row);
        case 3: return reduceAcross<3>(source, across, row);
        case 4: return reduceAcross<4>(source, across, row);
        default:
            for (const Share& share : across)
                for (int c = 0; c < channels; ++c) row[share.target + c] += source[share.source + c] * share.weight;
    }
}

// Result rows [begin, end): each row sums its source rows in order, each source row first
// reduced along x, exactly as OpenCV does per stripe.
void reduceRows(const cv::Mat& source, cv::Mat& target, const std::vector<Share>& across, const std::vector<Share>& down,
                const std::vector<int>& firstShareOfRow, int begin, int end) {
    const int width = target.cols * target.channels();
    std::vector<float> row(width), sum(width);
    for (int y = begin; y < end; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int k = firstShareOfRow[y]; k < firstShareOfRow[y + 1]; ++k) {
            std::fill(row.begin(), row.end(), 0.0f);
            reduceAcross(source.ptr<std::uint8_t>(down[k].source), source.channels(), across, row.data());
            const float beta = down[k].weight;
            for (int x = 0; x < width; ++x) sum[x] += beta * row[x];
        }
        std::uint8_t* d = target.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) d[x] = cv::saturate_cast<std::uint8_t>(sum[x]);
    }
}

}  // namespace

cv::Mat areaResized(const cv::Mat& picture, cv::Size size) {
    cv::Mat result;
    const double scaleX = 1. / (static_cast<double>(size.width) / picture.cols);
    const double scaleY = 1. / (static_cast<double>(size.height) / picture.rows);
    // OpenCV's whole-factor reduction sums integers instead; that and enlargements stay with it.
    const bool wholeFactors = std::abs(scaleX - cvRound(scaleX)) < DBL_EPSILON && std::abs(scaleY - cvRound(scaleY)) < DBL_EPSILON;
    if (picture.depth() != CV_8U || size.width < 1 || size.height < 1 || scaleX < 1 || scaleY < 1 || wholeFactors) {
        cv::resize(picture, result, size, 0, 0, cv::INTER_AREA);
        return result;
    }
    const std::vector<Share> across = sharesAlong(picture.cols, size.width, picture.channels(), scaleX);
    std::vector<Share> down = sharesAlong(picture.rows, size.height, 1, scaleY);
    std::vector<int> firstShareOfRow(size.height + 1, static_cast<int>(down.size()));
    for (size_t k = down.size(); k-- > 0;) firstShareOfRow[down[k].target] = static_cast<int>(k);
    result.create(size, picture.type());
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        reduceRows(picture, result, across, down, firstShareOfRow, rows.start, rows.end);
    });
    return result;
}

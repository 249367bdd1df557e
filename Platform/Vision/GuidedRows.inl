// The row steps of GuidedRows.h, included inside a namespace by GuidedRows.cpp and
// GuidedRowsWide.cpp. Plain loops over raw pointers that the compiler turns into vector code;
// nothing here may call an inline function with outside linkage (standard library templates,
// OpenCV helpers), or the linker could hand the AVX2 build of it to callers on any processor.
// Float steps keep the same operations in the same order in both builds (no fused
// multiply-add), so both give the same bytes.

namespace {

inline int roundedMeanOfFour(int a, int b, int c, int d) { return (a + b + c + d + 2) >> 2; }

// cv::cvtColor's weights and rounding for RGB to grey.
inline std::uint8_t greyOf(int red, int green, int blue) {
    return static_cast<std::uint8_t>((red * 9798 + green * 19235 + blue * 3735 + (1 << 14)) >> 15);
}

#if defined(__AVX2__)
// Eight grey values from sixteen pixels of each row: the samples of neighbouring pixels are
// paired and summed as 16-bit values, then the two rows added, rounded and weighed.
inline __m128i halvedGreyOfEight(const std::uint8_t* top, const std::uint8_t* bottom) {
    // Per 128-bit half: R0 R1 G0 G1 B0 B1 A0 A1 R2 R3 ...
    const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7, 8,
                                           12, 9, 13, 10, 14, 11, 15);
    const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
    const __m256i weights = _mm256_setr_epi16(9798, 19235, 3735, 0, 9798, 19235, 3735, 0, 9798, 19235, 3735, 0, 9798,
                                              19235, 3735, 0);
    __m256i weighed[2];
    for (int half = 0; half < 2; ++half) {
        auto pairSums = [&](const std::uint8_t* row) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 32 * half));
            return _mm256_maddubs_epi16(_mm256_shuffle_epi8(bytes, pairs), ones);
        };
        const __m256i means = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(pairSums(top), pairSums(bottom)), two), 2);
        weighed[half] = _mm256_madd_epi16(means, weights);  // red and green, then blue, of each pixel
    }
    // Pixels 0 1 4 5 | 2 3 6 7, put in order, rounded and narrowed to bytes.
    __m256i grey = _mm256_hadd_epi32(weighed[0], weighed[1]);
    grey = _mm256_permutevar8x32_epi32(grey, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    grey = _mm256_srli_epi32(_mm256_add_epi32(grey, _mm256_set1_epi32(1 << 14)), 15);
    const __m256i words = _mm256_packus_epi32(grey, grey);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)));
}
#endif

void halvedGrey(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, int width,
                std::uint8_t* __restrict out) {
    int x = 0;
#if defined(__AVX2__)
    for (; x + 8 <= width; x += 8)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), halvedGreyOfEight(top + 8 * x, bottom + 8 * x));
#endif
    for (; x < width; ++x) {
        const std::uint8_t* t = top + 8 * x;
        const std::uint8_t* b = bottom + 8 * x;
        out[x] = greyOf(roundedMeanOfFour(t[0], t[4], b[0], b[4]), roundedMeanOfFour(t[1], t[5], b[1], b[5]),
                        roundedMeanOfFour(t[2], t[6], b[2], b[6]));
    }
}

void grey(const std::uint8_t* __restrict rgba, int width, std::uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) out[x] = greyOf(rgba[4 * x], rgba[4 * x + 1], rgba[4 * x + 2]);
}

void moveColumnSums(const std::uint8_t* __restrict guideIn, const std::uint16_t* __restrict roughIn,
                    const std::uint8_t* __restrict guideOut, const std::uint16_t* __restrict roughOut, int count,
                    std::int32_t* sums[4]) {
    std::int32_t* __restrict sI = sums[0];
    std::int32_t* __restrict sII = sums[1];
    std::int32_t* __restrict sP = sums[2];
    std::int32_t* __restrict sIP = sums[3];
    if (!guideOut) {
        for (int x = 0; x < count; ++x) {
            const std::int32_t g = guideIn[x], p = roughIn[x];
            sI[x] += g, sII[x] += g * g, sP[x] += p, sIP[x] += g * p;
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        const std::int32_t g = guideIn[x], p = roughIn[x], h = guideOut[x], q = roughOut[x];
        sI[x] += g - h, sII[x] += g * g - h * h, sP[x] += p - q, sIP[x] += g * p - h * q;
    }
}

// Sums of `span` neighbours: out[x] = values[x] + ... + values[x + span - 1] for x < count -
// span + 1. Sums of 1, 2, 4, ... values are made each from the one before and added for the bits
// of span: a few vector passes instead of a serial scan, and nothing accumulates along the row.
template <class T>
void windowSums(const T* values, int count, int span, T* __restrict scratch0, T* __restrict scratch1,
                T* __restrict out) {
    const int width = count - span + 1;
    const T* run = values;  // sums of `length` values
    T* spare[2] = {scratch0, scratch1};
    int offset = 0;
    bool started = false;
    for (int length = 1; length <= span; length *= 2) {
        if (span & length) {
            const T* __restrict from = run + offset;
            if (started)
                for (int x = 0; x < width; ++x) out[x] += from[x];
            else
                for (int x = 0; x < width; ++x) out[x] = from[x];
            started = true;
            offset += length;
        }
        if (2 * length > span) break;
        T* __restrict next = spare[0];
        const T* __restrict a = run;
        const T* __restrict b = run + length;
        for (int x = 0; x + 2 * length <= count; ++x) next[x] = a[x] + b[x];
        spare[0] = spare[1], spare[1] = next, run = next;
    }
}

#if defined(__AVX2__)
// Eight running totals at once, continuing from carry (the last total in every lane).
inline __m256i runningTotals(__m256i v, __m256i carry) {
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    // Each half now holds its own totals; the upper half gets the lower one's last.
    v = _mm256_add_epi32(v, _mm256_shuffle_epi32(_mm256_permute2x128_si256(v, v, 0x08), 0xFF));
    return _mm256_add_epi32(v, carry);
}

// Running totals of four rows, eight values at a time and the rows side by side so that their
// chains overlap: window x is prefix[x + span] - prefix[x]. In unsigned 32 bits, whose
// wrap-around leaves each difference exact.
void prefixSums(std::int32_t* const values[4], int count, std::int32_t* const prefixes[4]) {
    __m256i carry[4];
    const __m256i last = _mm256_set1_epi32(7);
    for (int q = 0; q < 4; ++q) carry[q] = _mm256_setzero_si256(), prefixes[q][0] = 0;
    int x = 0;
    for (; x + 8 <= count; x += 8)
        for (int q = 0; q < 4; ++q) {
            const __m256i v = runningTotals(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values[q] + x)), carry[q]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefixes[q] + x + 1), v);
            carry[q] = _mm256_permutevar8x32_epi32(v, last);
        }
    for (; x < count; ++x)
        for (int q = 0; q < 4; ++q)
            prefixes[q][x + 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(prefixes[q][x]) + static_cast<std::uint32_t>(values[q][x]));
}
#endif

void fitLines(std::int32_t* const sums[4], int width, int radius, float toMean, float toMeanRough, float eps,
              std::int32_t* windows[6], float* __restrict a, float* __restrict b) {
    const int padded = width + 2 * radius, span = 2 * radius + 1;
#if defined(__AVX2__)
    prefixSums(sums, padded, windows);
    auto window = [span](const std::int32_t* __restrict totals, int x) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(totals[x + span]) - static_cast<std::uint32_t>(totals[x]));
    };
#else
    for (int q = 0; q < 4; ++q) windowSums(sums[q], padded, span, windows[4], windows[5], windows[q]);
    auto window = [](const std::int32_t* __restrict sums, int x) { return sums[x]; };
#endif
    const std::int32_t* __restrict wI = windows[0];
    const std::int32_t* __restrict wII = windows[1];
    const std::int32_t* __restrict wP = windows[2];
    const std::int32_t* __restrict wIP = windows[3];
    for (int x = 0; x < width; ++x) {
        const float meanI = static_cast<float>(window(wI, x)) * toMean, meanII = static_cast<float>(window(wII, x)) * toMean;
        const float meanP = static_cast<float>(window(wP, x)) * toMeanRough;
        const float meanIP = static_cast<float>(window(wIP, x)) * toMeanRough;
        const float slope = (meanIP - meanI * meanP) / (meanII - meanI * meanI + eps);
        a[x] = slope;
        b[x] = meanP - slope * meanI;
    }
}

void moveLineSums(const float* __restrict aIn, const float* __restrict bIn, const float* __restrict aOut,
                  const float* __restrict bOut, int count, float* __restrict sumA, float* __restrict sumB) {
    if (!aOut) {
        for (int x = 0; x < count; ++x) sumA[x] += aIn[x], sumB[x] += bIn[x];
        return;
    }
    for (int x = 0; x < count; ++x) sumA[x] += aIn[x] - aOut[x], sumB[x] += bIn[x] - bOut[x];
}

void applyLines(const float* __restrict sumA, const float* __restrict sumB, const std::uint8_t* __restrict guide,
                int width, int radius, float toMean, float* scratch[4], std::uint8_t* __restrict mask) {
    const int padded = width + 2 * radius, span = 2 * radius + 1;
    float* __restrict meanA = scratch[2];
    float* __restrict meanB = scratch[3];
    windowSums(sumA, padded, span, scratch[0], scratch[1], meanA);
    windowSums(sumB, padded, span, scratch[0], scratch[1], meanB);
    // Rounded to the nearest even as cvRound does: adding and taking away 1.5 · 2^23 leaves the
    // rounded value of anything under 2^22; with the rough mask within [0, 1] the result stays
    // within a few times 255.
    const float shift = 12582912.f;
    for (int x = 0; x < width; ++x) {
        const float v = (meanA[x] * toMean * static_cast<float>(guide[x]) + meanB[x] * toMean) * 255.f;
        const int rounded = static_cast<int>((v + shift) - shift);
        mask[x] = static_cast<std::uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);  // saturated
    }
}

// The rough mask's row between two rows of the probability enlarged across, in fixed point
// (`one` for 1), rounded as cvRound does (probabilities are within [0, 1]) and kept within
// [0, one].
void roughRow(const float* __restrict upper, const float* __restrict lower, float lowerWeight, int width, int one,
              std::uint16_t* __restrict out) {
    const float shift = 12582912.f, upperWeight = 1.f - lowerWeight, scale = static_cast<float>(one);
    for (int x = 0; x < width; ++x) {
        const float v = (upper[x] * upperWeight + lower[x] * lowerWeight) * scale;
        const int rounded = static_cast<int>((v + shift) - shift);
        out[x] = static_cast<std::uint16_t>(rounded < 0 ? 0 : rounded > one ? one : rounded);
    }
}

void doubledAcross(const std::uint8_t* __restrict row, int width, std::uint16_t* __restrict out) {
    out[0] = static_cast<std::uint16_t>(4 * row[0]);
    for (int i = 0; i + 1 < width; ++i) {
        out[2 * i + 1] = static_cast<std::uint16_t>(3 * row[i] + row[i + 1]);
        out[2 * i + 2] = static_cast<std::uint16_t>(row[i] + 3 * row[i + 1]);
    }
    out[2 * width - 1] = static_cast<std::uint16_t>(4 * row[width - 1]);
}

void doubledDown(const std::uint16_t* __restrict upper, const std::uint16_t* __restrict lower, int lowerQuarters,
                 int count, std::uint8_t* __restrict out) {
    // OpenCV's rounding, quarters of its 11-bit steps: a row that reads one source row rounds
    // halves down, the others drop the fractions of both weighted rows before rounding.
    if (lowerQuarters == 0) {
        for (int x = 0; x < count; ++x) out[x] = static_cast<std::uint8_t>((upper[x] + 1) >> 2);
        return;
    }
    // Everything fits 16 bits (4 · 1020), so sixteen values go through per AVX2 instruction.
    const std::uint16_t upperQuarters = static_cast<std::uint16_t>(4 - lowerQuarters);
    const std::uint16_t lowerWeight = static_cast<std::uint16_t>(lowerQuarters);
    for (int x = 0; x < count; ++x) {
        const std::uint16_t u = static_cast<std::uint16_t>(upperQuarters * upper[x]) >> 2;
        const std::uint16_t l = static_cast<std::uint16_t>(lowerWeight * lower[x]) >> 2;
        out[x] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(u + l + 2) >> 2);
    }
}

}  // namespace

extern const GuidedRows rows = {halvedGrey, grey, roughRow, moveColumnSums, fitLines, moveLineSums, applyLines, doubledAcross, doubledDown};

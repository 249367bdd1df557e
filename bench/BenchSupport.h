#pragma once
// What the timing programs here measure with: the wall and processor clocks, medians of runs,
// and the same-run reference every figure is printed against, a memcpy of the bytes the
// measured step moves. The machines are shared and noisy, so a ratio to a copy taken in the
// same run says more than milliseconds alone.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.h"

namespace BenchSupport {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of all threads, which the machine's other load inflates far less than the wall clock.
inline double processorMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

template <typename Work>
double millisecondsOf(Work&& work) {
    const auto start = Clock::now();
    work();
    return millisecondsSince(start);
}

inline double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

inline double best(const std::vector<double>& samples) {
    return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end());
}

struct Timing {
    double ms = 0;           // median wall time of one run
    double processorMs = 0;  // processor time of one run, all threads together
};

// The median of `runs` runs after one warm-up, which pays for first touches and lazy set-up.
template <typename Work>
Timing medianOf(int runs, Work&& work) {
    work();
    std::vector<double> samples;
    samples.reserve(std::size_t(runs));
    const double processorStart = processorMilliseconds();
    for (int i = 0; i < runs; ++i) samples.push_back(millisecondsOf(work));
    return {median(std::move(samples)), (processorMilliseconds() - processorStart) / runs};
}

// Copies of `bytes` between two reused, touched buffers, one run each.
inline std::vector<double> memcpyRuns(std::size_t bytes, int runs) {
    std::vector<std::uint8_t> from(bytes, 7), to(bytes, 0);
    std::vector<double> samples;
    samples.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory");  // the copy must happen
        samples.push_back(millisecondsSince(start));
    }
    return samples;
}

// The same-run reference: the median copy of `bytes`.
inline double memcpyMs(std::size_t bytes, int runs = 15) { return median(memcpyRuns(bytes, runs)); }

// The brush benchmarks' picture bytes: smooth tones in every channel, opaque.
inline std::vector<std::uint8_t> smoothTones(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x / 8), p[1] = std::uint8_t(y / 6), p[2] = std::uint8_t((x + y) / 14), p[3] = 255;
        }
    return pixels;
}

// The brush benchmarks' stroke: a wave across most of a 2048 x 1536 picture, point i of `moves`.
inline CGPoint wavyStrokePoint(int i, int moves) {
    const double t = double(i) / moves;
    return {200 + t * 1650, 768 + 450 * std::sin(t * 6.28318)};
}

}  // namespace BenchSupport

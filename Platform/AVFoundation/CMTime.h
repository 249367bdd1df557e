#pragma once
// Rational media time: value / timescale seconds. A time without the valid flag
// (the all-zero record) is invalid.

#include <cstdint>

using CMTimeValue = std::int64_t;
using CMTimeScale = std::int32_t;
using CMTimeEpoch = std::int64_t;
using CMTimeFlags = std::uint32_t;

constexpr CMTimeFlags kCMTimeFlags_Valid = 1u << 0;
constexpr CMTimeFlags kCMTimeFlags_PositiveInfinity = 1u << 2;

struct CMTime {
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    CMTimeFlags flags = 0;
    CMTimeEpoch epoch = 0;

    bool isValid() const { return (flags & kCMTimeFlags_Valid) != 0; }
};

constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
constexpr CMTime kCMTimeInvalid{};
constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// Rounds to the nearest value at the timescale.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// NaN for an invalid time.
double CMTimeGetSeconds(const CMTime& time);
// -1, 0 or 1; invalid times order before valid ones.
int CMTimeCompare(const CMTime& a, const CMTime& b);
inline bool CMTIME_IS_VALID(const CMTime& time) { return time.isValid(); }

struct CMTimeRange {
    CMTime start;
    CMTime duration;
};
inline CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration) { return {start, duration}; }
CMTime CMTimeRangeGetEnd(const CMTimeRange& range);

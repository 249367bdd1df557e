/*
 * Builds rational times, and adds and orders them by way of double seconds, so an end time is
 * rounded to a timescale rather than kept as an exact fraction.
 */
#include "Platform/AVFoundation/CMTime.h"

#include <cmath>
#include <limits>

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale) {
    if (timescale <= 0) return kCMTimeInvalid;
    return {value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale) {
    if (!std::isfinite(seconds) || preferredTimescale <= 0) return kCMTimeInvalid;
    return CMTimeMake(static_cast<CMTimeValue>(std::llround(seconds * preferredTimescale)), preferredTimescale);
}

double CMTimeGetSeconds(const CMTime& time) {
    if (!time.isValid()) return std::numeric_limits<double>::quiet_NaN();
    // Tested before the division, since positive infinity is stored as 0 / 0, which would come out
    // as NaN.
    if (time.flags & kCMTimeFlags_PositiveInfinity) return std::numeric_limits<double>::infinity();
    return static_cast<double>(time.value) / time.timescale;
}

int CMTimeCompare(const CMTime& a, const CMTime& b) {
    if (a.isValid() != b.isValid()) return a.isValid() ? 1 : -1;
    if (!a.isValid()) return 0;
    const double x = CMTimeGetSeconds(a), y = CMTimeGetSeconds(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

CMTime CMTimeRangeGetEnd(const CMTimeRange& range) {
    if (!range.start.isValid() || !range.duration.isValid()) return kCMTimeInvalid;
    const CMTimeScale scale = range.duration.timescale;
    // Rounded at the duration's timescale: start 1/4 plus duration 1/2 is 0.75 s, 1.5 at scale 2,
    // stored as 2/2. An infinite duration has scale 0 and gives an invalid end.
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(range.start) + CMTimeGetSeconds(range.duration), scale);
}

/*
 * Turns elapsed time fractions into eased progress by solving the timing curve numerically, and
 * reads the media clock from the main run loop.
 */
#include "Platform/QuartzCore/CAAnimation.h"

#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/RunLoop.h"

namespace {

// The platform's curves are cubic Béziers from (0,0) to (1,1); solve x(t) = f for y.
double bezier(double x1, double y1, double x2, double y2, double f) {
    auto coord = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1, t = f;
    // Bisection works because x(t) never falls when x1 and x2 lie in [0, 1]; 40 halvings narrow t
    // to about 1e-12.
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (coord(x1, x2, t) < f) lo = t; else hi = t;
    }
    return coord(y1, y2, t);
}

}  // namespace

double CAMediaTimingProgress(CAMediaTimingFunctionName name, double fraction) {
    // Late or early frames hold at the curve's ends. For easeInEaseOut, 0.5 gives t = 0.5 and
    // progress 0.5.
    double f = std::clamp(fraction, 0.0, 1.0);
    switch (name) {
    case CAMediaTimingFunctionName::linear: return f;
    case CAMediaTimingFunctionName::easeIn: return bezier(0.42, 0, 1, 1, f);
    case CAMediaTimingFunctionName::easeOut: return bezier(0, 0, 0.58, 1, f);
    case CAMediaTimingFunctionName::easeInEaseOut: return bezier(0.42, 0, 0.58, 1, f);
    case CAMediaTimingFunctionName::defaultTiming: return bezier(0.25, 0.1, 0.25, 1, f);
    }
    return f;
}

double CACurrentMediaTime() { return RunLoop::main().now(); }

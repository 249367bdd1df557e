/*
 * Formats seconds by taking off hours, then minutes: 3725 leaves 125, then 5, giving "01:02:05";
 * 59 gives "00:59".
 */
#include "Src/Landing/PlayerTimeLabel.h"

#include <cstdio>

std::string playerTimeText(std::int32_t seconds) {
    const long h = seconds / 3600;
    const long r = seconds - h * 3600;
    const long m = r / 60;
    const long x = r - m * 60;
    char text[48];
    if (h > 0) std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", h, m, x);
    else std::snprintf(text, sizeof text, "%02ld:%02ld", m, x);
    return text;
}

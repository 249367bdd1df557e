#pragma once
// How far a resampled level is from a fresh area resample of its picture.

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

#include "Platform/CoreGraphics/CGImage.h"

// The largest difference of any byte between the level and a fresh resample of the picture.
inline int levelError(const CGImage& picture, const CGImage& level) {
    cv::Mat fresh;
    cv::resize(cv::Mat(picture.height(), picture.width(), CV_8UC4, const_cast<std::uint8_t*>(picture.data())), fresh,
               cv::Size(level.width(), level.height()), 0, 0, cv::INTER_AREA);
    int worst = 0;
    for (std::size_t i = 0; i < level.bytesPerRow() * std::size_t(level.height()); ++i)
        worst = std::max(worst, std::abs(int(level.data()[i]) - int(fresh.data[i])));
    return worst;
}

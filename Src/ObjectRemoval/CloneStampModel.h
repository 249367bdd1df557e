#pragma once
// The clone-stamp tool's state: type, mirror flags, the anchor of the clone source and the
// first touch of the current clone run. Header-only so that the rendering core can read it.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "Platform/CoreGraphics/CGGeometry.h"

class CloneStampModel {
public:
    enum class CloneStampType { Classic, SlideBack, Texture };

    static const std::array<CloneStampType, 3>& allCases() {
        static const std::array<CloneStampType, 3> cases{CloneStampType::Classic, CloneStampType::SlideBack,
                                                         CloneStampType::Texture};
        return cases;
    }
    static std::string rawValue(CloneStampType type) {
        switch (type) {
            case CloneStampType::Classic: return "Classic";
            case CloneStampType::SlideBack: return "Slide Back";
            case CloneStampType::Texture: return "Texture";
        }
        return "Classic";
    }
    static std::optional<CloneStampType> typeFromRawValue(const std::string& text) {
        for (CloneStampType type : allCases())
            if (rawValue(type) == text) return type;
        return std::nullopt;
    }

    bool isVerticallyFlip = false;
    bool isHorizontallyFlip = false;
    CloneStampType type = CloneStampType::Classic;
    CGRect referencePointInitialBox{};
    CGPoint referencePointInitialLocation{};
    std::optional<CGPoint> touchPointInitialLocation = CGPoint{};

    // The point the clone is taken from for a touch; a 0 x 0 canvas switches clamping off.
    CGPoint sourcePoint(double x, double y, double canvasWidth, double canvasHeight) {
        if (type == CloneStampType::Texture) return referencePointInitialLocation;
        if (!touchPointInitialLocation) touchPointInitialLocation = CGPoint{x, y};
        double dx = x - touchPointInitialLocation->x;
        double dy = y - touchPointInitialLocation->y;
        if (isHorizontallyFlip) dx = -dx;
        if (isVerticallyFlip) dy = -dy;
        CGPoint point{referencePointInitialLocation.x + dx, referencePointInitialLocation.y + dy};
        if (!(canvasWidth == 0 && canvasHeight == 0)) {
            point.x = std::min(std::max(0.0, point.x), canvasWidth);
            point.y = std::min(std::max(0.0, point.y), canvasHeight);
        }
        return point;
    }
};

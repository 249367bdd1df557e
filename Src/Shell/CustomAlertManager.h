#pragma once
// Top banners of the fixed kinds on the visible screen: each slides in, rests and slides
// out in 2.7 s, and at most one banner of each kind is on screen at a time.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>
#include <memory>

class CustomTopAlertView;
class UIViewController;

class CustomAlertManager {
public:
    // 64 points, 84 on a device with a notch.
    CGFloat bannerHeight() const;
    void showBanner(const std::shared_ptr<CustomTopAlertView>& banner, UIViewController& controller,
                    std::function<void()> completion = nullptr);

    static void showNoInternetAlert();
    static void showFaceNotDetectedAlert();
    static void showSuccessAlert();

    // One guard per kind, true while its banner is on screen.
    static bool isShowingNoInternetAlert;
    static bool isShowingFaceNotDetectedAlert;
    static bool isShowingSuccessAlert;

    static constexpr double kSlideInDuration = 0.7;
    static constexpr double kRestDuration = 1.5;
    static constexpr double kSlideOutDuration = 0.5;
};

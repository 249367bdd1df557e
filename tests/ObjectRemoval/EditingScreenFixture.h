#pragma once
// The object-removal screen from its storyboard, on a navigation controller in a key window,
// over a generated picture with a small dark object, with the manual clock.

#include <gtest/gtest.h>

#include "../Support/TouchSynthesis.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/EditingViewController.h"

#include <memory>
#include <string>
#include <vector>

class UIAlertController;
class UINavigationController;
class UIWindow;

class EditingScreenFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the screen over the picture (and asset); the canvas is laid out and ready.
    void open(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset = nullptr);
    // A textured picture (240 x 180 unless said) with a dark 12 x 12 square at (120, 90).
    static UIImageRef pictureWithObject(int width = 240, int height = 180);
    // Mean brightness of the picture's pixels inside the rectangle.
    static double meanBrightness(const UIImage& picture, const CGRect& area);
    // Mean absolute difference of the colour bytes of two pictures of one size inside the area.
    static double meanDifference(const UIImage& a, const UIImage& b, const CGRect& area);
    // The largest difference of a colour byte between two pictures of one size.
    static int largestDifference(const UIImage& a, const UIImage& b);
    // The asset's current version (the edit when there is one) read back from the library.
    static UIImageRef libraryPicture(const PHAsset& asset);
    // A point of the picture in the window.
    CGPoint windowPoint(const CGPoint& picturePoint) const;
    // Drags over the canvas along picture points, then lets all queued work finish.
    void stroke(const std::vector<CGPoint>& picturePoints);
    void tap(const std::shared_ptr<UIView>& view);
    void settle();
    std::shared_ptr<UIAlertController> presentedAlert() const;
    bool printed(const std::string& line) const;

    std::shared_ptr<EditingViewController> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<TouchSynthesis> touches;
    std::vector<std::string> lines;
    std::string libraryFolder;
};

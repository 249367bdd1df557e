#pragma once
// A blur or double-exposure screen from its storyboard, as the root of a navigation
// controller in a key window, with a photo library of the test's own, on the manual clock.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "tests/Support/LibraryChangeCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// An opaque picture of one grey value.
inline UIImageRef greyPicture(int width, int height, std::uint8_t value) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4, value);
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

template <typename Screen>
class EditorScreenFixture : public ::testing::Test {
protected:
    // The screen with its input and project set, not yet shown.
    virtual std::shared_ptr<Screen> makeScreen() = 0;

    void SetUp() override {
        // Typed tests share their names: the suite keeps their libraries apart.
        std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        std::replace(suite.begin(), suite.end(), '/', '-');
        library = useFreshPhotoLibrary("Library-" + suite + "-");
        screen = makeScreen();
        window = UIWindow::make(UIApplication::shared()->connectWindowScene());
        navigation = UINavigationController::make(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
        window->layoutIfNeeded();
        settle();
    }
    void TearDown() override {
        settle();
        window.reset();
        navigation.reset();
        screen.reset();
        UIApplication::resetShared();
        RunLoop::main().runUntilIdle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().runUntilIdle();
            RunLoop::main().advance(1.0);
        }
        RunLoop::main().runUntilIdle();
    }
    // What the screen presents, or its navigation controller on its behalf.
    std::shared_ptr<UIViewController> presented() const {
        auto shown = screen->presentedViewController();
        return shown ? shown : navigation->presentedViewController();
    }

    std::string library;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

/*
 * Checks the device helpers: the lookup from a machine identifier to a display name, the bundle's
 * version and the notch query. The lookup is string in, string out, except for simulator
 * identifiers, which also read an environment variable. The notch query is handed only the device
 * and depends on the key window's insets and the orientation, so its tests set up both first. That
 * state is shared by the whole process, so the tests that change it also put it back.
 */
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Extensions/UIDeviceExtensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(DeviceExtensions, IdentifiersTranslateExactly) {
    // Only a whole, case-sensitive match counts, and anything else comes back unchanged:
    // "iPad14,3" stays as it is although "iPad14,3-A" has a name.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"iPhone10,6", "iPhone X"},    {"iPad13,19", "iPad 10th Gen"}, {"AudioAccessory5,1", "HomePod mini"},
        {"iPhone99,1", "iPhone99,1"},  {"iphone10,6", "iphone10,6"},   {"iPad14,3", "iPad14,3"},
        {"iPad14,3-A", "iPad Pro 11 inch 4th Gen"}, {"", ""},
    };
    for (const auto& [identifier, name] : cases) EXPECT_EQ(modelNameForIdentifier(identifier), name) << identifier;
}

TEST(DeviceExtensions, SimulatorsNameTheirModelOnce) {
    unsetenv("SIMULATOR_MODEL_IDENTIFIER");
    EXPECT_EQ(modelNameForIdentifier("x86_64"), "Simulator iOS");
    setenv("SIMULATOR_MODEL_IDENTIFIER", "iPhone15,2", 1);
    EXPECT_EQ(modelNameForIdentifier("arm64"), "Simulator iPhone 14 Pro");
    setenv("SIMULATOR_MODEL_IDENTIFIER", "Phone7,7", 1);
    EXPECT_EQ(modelNameForIdentifier("i386"), "Simulator Phone7,7");
    // A simulator naming itself a simulator does not recurse.
    setenv("SIMULATOR_MODEL_IDENTIFIER", "x86_64", 1);
    EXPECT_EQ(modelNameForIdentifier("x86_64"), "Simulator x86_64");
    unsetenv("SIMULATOR_MODEL_IDENTIFIER");
}

TEST(DeviceExtensions, MachineFieldIsReadByItsSizeSkippingZeros) {
    // The field is longer than its text: 10 characters of "iPhone12,1" and 55 zeros, none of which
    // may reach the lookup, or the exact match would fail.
    char field[65];
    std::memset(field, 0, sizeof field);
    std::strcpy(field, "iPhone12,1");
    EXPECT_EQ(modelNameForIdentifier(machineIdentifier(field, sizeof field)), "iPhone 11");
    char empty[65] = {};
    EXPECT_EQ(machineIdentifier(empty, sizeof empty), "");
    EXPECT_FALSE(modelName(*UIDevice::current()).empty());
}

TEST(DeviceExtensions, VersionComesFromTheBundleInfo) {
    EXPECT_EQ(appVersion(*UIDevice::current()), std::optional<std::string>("1.0"));
}

class NotchTest : public ::testing::Test {
protected:
    void SetUp() override { UIApplication::resetShared(); }
    void TearDown() override {
        windows.clear();
        UIApplication::resetShared();
    }
    std::shared_ptr<UIWindow> keyWindow(UIEdgeInsets insets, UIDeviceOrientation orientation) {
        UIDevice::current()->setOrientation(orientation);
        auto scene = UIApplication::shared()->connectWindowScene();
        auto window = UIWindow::make(scene);
        window->setSafeAreaInsets(insets);
        window->makeKeyAndVisible();
        windows.push_back(window);
        return window;
    }
    std::vector<std::shared_ptr<UIWindow>> windows;
};

TEST_F(NotchTest, PortraitLooksAtTheTopLandscapeAtTheSides) {
    struct Case {
        UIEdgeInsets insets;
        UIDeviceOrientation orientation;
        bool notch;
    };
    // Insets run top, left, bottom, right. A top of 44 counts in portrait and 20 does not; in
    // landscape a top of 47 is ignored while 47 on the right counts.
    const std::vector<Case> cases{
        {{44, 0, 34, 0}, UIDeviceOrientation::portrait, true},
        {{20, 0, 0, 0}, UIDeviceOrientation::portrait, false},
        {{47, 0, 21, 0}, UIDeviceOrientation::landscapeLeft, false},
        {{0, 0, 21, 47}, UIDeviceOrientation::landscapeRight, true},
    };
    for (const auto& c : cases) {
        // Called by hand so each case has a fresh application with a single window; the framework
        // calls both again around the test, so they must bear repeating.
        SetUp();
        keyWindow(c.insets, c.orientation);
        EXPECT_EQ(hasNotch(*UIDevice::current()), c.notch) << c.insets.top << "," << c.insets.right;
        TearDown();
    }
    // The fixture resets the application, not the device, so the orientation is restored here.
    UIDevice::current()->setOrientation(UIDeviceOrientation::portrait);
}

TEST_F(NotchTest, NoKeyWindowMeansNoNotch) { EXPECT_FALSE(hasNotch(*UIDevice::current())); }

}  // namespace

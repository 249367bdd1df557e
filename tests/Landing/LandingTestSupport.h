#pragma once
// Landing tests: a fresh application whose key window shows the landing screen in a hidden-
// bar navigation controller, a photo library folder of the test's own, and stand-in editors
// registered for the change-background, portrait, double-exposure and blur scenes (the
// spiral scene stays unregistered).

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/NewLandingViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class UIAlertController;
class UINavigationController;
class UIWindow;

// Records what the landing screen hands to an editor.
class StandInEditor : public UIViewController,
                      public ChangeBackgroundEditorEntry,
                      public PortraitEditorEntry,
                      public DoubleExposureEditorEntry,
                      public BackgroundBlurEditorEntry {
public:
    void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override {
        input = image;
        inputAsset = asset;
    }
    void setProjectModel(const UIImageRef&, const UIImageRef& mask, const UIImageRef& overlay) override {
        projectMask = mask;
        projectOverlay = overlay;
    }
    void setProjectModel(const UIImageRef&, const UIImageRef& mask) override { projectMask = mask; }

    UIImageRef input;
    std::shared_ptr<PHAsset> inputAsset;
    UIImageRef projectMask;
    UIImageRef projectOverlay;
};

class LandingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A picture of that size, upright, written into the library folder as PNG; its path.
    std::string addLibraryPicture(int width, int height, const std::string& name);
    // A photo of a real person in front of a busy background, for openings that need a person.
    std::string addLibraryPersonPhoto(int width, int height, const std::string& name);
    static UIImageRef solidImage(int width, int height);
    // The picker the landing screen shows, if any.
    std::shared_ptr<UIImagePickerController> presentedPicker() const;
    std::shared_ptr<UIAlertController> presentedAlert() const;
    std::shared_ptr<StandInEditor> pushedStandIn() const;
    void settle();
    // The pushed editor or an alert is there (advances the clock a little).
    bool openingEnded();

    std::shared_ptr<NewLandingViewController> landing;
    std::shared_ptr<UINavigationController> navigation;
    std::string libraryFolder;

private:
    std::shared_ptr<UIWindow> window_;
};

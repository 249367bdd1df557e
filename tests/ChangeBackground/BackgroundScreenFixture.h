#pragma once
// The change-background screen from its storyboard, on a navigation controller in a key
// window, with the manual clock and the bundle's catalogue.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIImage.h"
#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"
#include "tests/Support/TouchSynthesis.h"

#include <memory>
#include <string>
#include <vector>

class CustomCell;
class UIAlertController;
class UINavigationController;
class UIWindow;

class BackgroundScreenFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen as the storyboard makes it, with the picture handed in; not yet shown.
    std::shared_ptr<BackgroundEditingViewController> make(const UIImageRef& picture);
    // Makes the screen and shows it laid out in a window.
    void open(const UIImageRef& picture);
    // The photo of a person at the given size (PersonPhoto names its places).
    static UIImageRef portrait(int width = 320, int height = 200);
    // A plain opaque picture.
    static UIImageRef plain(int width, int height);
    // Catalogue items of one category whose pictures lie on disk.
    std::vector<std::shared_ptr<RemoveBackgroundMetaDataModel>> itemsOnDisk(const std::string& category, int count);
    std::shared_ptr<CustomCell> cellAt(int row) const;
    // Whether the picture holds the pixels of the bundle picture of that name.
    static bool isBundlePicture(const UIImageRef& picture, const std::string& name);
    void settle();
    std::shared_ptr<UIAlertController> presentedAlert() const;
    bool printed(const std::string& line) const;

    std::shared_ptr<BackgroundEditingViewController> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<TouchSynthesis> touches;
    std::vector<std::string> lines;
    std::string folder;
};

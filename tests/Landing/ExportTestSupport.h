#pragma once
// Export tests run with a fresh application whose key window shows an editor screen inside
// a navigation controller, and a photo library folder of their own in the temporary home.

#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/ExportManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class UIButton;
class UIView;
class UIWindow;
class UIAlertController;
class SaveSuccessView;

// Stands in for an editor: answers the sheet and counts what it hears.
class ExportTestEditor : public UIViewController,
                         public DimBackgroundProtocol,
                         public BackEraseExportViewControllerDelegate {
public:
    void hideDimBackground() override { dimHidden.push_back(true); }
    void didSelectSaveAsCopy() override { choices.push_back("save"); }
    void didSelectModifyOriginal() override { choices.push_back("modify"); }
    void didSelectShare() override { choices.push_back("share"); }

    std::vector<bool> dimHidden;
    std::vector<std::string> choices;
};

// A manager whose free-space answer the test sets.
class ExportTestManager : public ExportManager {
public:
    bool enoughSpace = true;

protected:
    bool hasEnoughFreeSpace() const override { return enoughSpace; }
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<UIAlertController> presentedAlert() const;
    std::shared_ptr<SaveSuccessView> successCard() const;
    bool printed(const std::string& line) const;
    static UIImageRef solidImage(int width, int height, std::uint8_t red);
    // The button of an export sheet's panel with that title.
    static std::shared_ptr<UIButton> panelButton(const std::weak_ptr<UIView>& panel, const std::string& title);

    std::shared_ptr<ExportTestEditor> editor;
    std::string libraryFolder;
    std::vector<std::string> lines;

private:
    std::shared_ptr<UIWindow> window_;
};

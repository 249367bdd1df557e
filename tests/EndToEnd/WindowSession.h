#pragma once
// The application in a window on a private X server, driven as a user would: a list of
// steps, each waiting until its screen is ready and settled, photographed into screens/
// beside the test, then acted on with clicks through the display server. Skipped without
// Xvfb. A test derives from WindowSession and fills the photo library in prepareLibrary;
// the steps every window test shares (landing, photo library, export sheet) are built here.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "tests/Support/DisplayServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The controller the user sees: the top of the root navigation, then whatever it presents.
std::shared_ptr<UIViewController> visibleController();

template <typename T>
std::shared_ptr<T> visible() {
    return std::dynamic_pointer_cast<T>(visibleController());
}

// The visible controller if it is of type T, else the nearest T that presented what is shown: the
// editor under the review card that may come up over it once a copy is saved.
template <typename T>
std::shared_ptr<T> visibleOrBeneath() {
    for (auto controller = visibleController(); controller; controller = controller->presentingViewController())
        if (auto match = std::dynamic_pointer_cast<T>(controller)) return match;
    return nullptr;
}

// The first view under root, depth first, that is of type T, shown and passes the check.
template <typename T>
std::shared_ptr<T> findView(const std::shared_ptr<UIView>& root, const std::function<bool(T&)>& check = nullptr) {
    if (!root || root->isHidden()) return nullptr;
    if (auto match = std::dynamic_pointer_cast<T>(root); match && (!check || check(*match))) return match;
    for (const auto& child : root->subviews())
        if (auto found = findView<T>(child, check)) return found;
    return nullptr;
}

// The controller's view while it is in a window.
std::shared_ptr<UIView> viewOf(const std::shared_ptr<UIViewController>& controller);

// The regular, visible files of a folder.
std::size_t picturesIn(const std::filesystem::path& folder);

// The first picture the photo library's picker shows.
std::shared_ptr<UIButton> firstLibraryPicture();
// The export sheet's Save as Copy.
std::shared_ptr<UIButton> saveAsCopyButton();

// Turns a screen must stay in place before it is photographed and clicked (animations end).
constexpr int kSettleTurns = 20;

// One thing the user waits for, then does.
struct Step {
    std::string screenshot;  // empty: nothing to keep
    std::function<bool()> ready;
    std::function<void()> act;
    int settleTurns = kSettleTurns;
    // Done again every few seconds while the step is not ready: the user's earlier click can
    // miss when the screen changes under the pointer (a page turning by itself, say).
    std::function<void()> nudge = nullptr;
};

class WindowSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the library's pictures into the folder before the application starts.
    virtual void prepareLibrary(const std::filesystem::path& folder) = 0;
    // What the user answered when asked for the photo library, before this launch.
    virtual std::string photoAccess() const { return "notDetermined"; }
    // Screenshots go to this folder beside the test instead of screens/<suite>.
    void keepScreensIn(const std::string& folder);

    // A point of a view, on the display server's screen.
    CGPoint onScreen(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local = std::nullopt) const;
    void click(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local = std::nullopt);
    // Presses at the point, moves in steps to point + offset and lets go there.
    void drag(std::vector<Step>& steps, std::function<CGPoint()> from, CGPoint offset);
    // Onboarding closed, the landing screen's tile of the feature, the library's first picture.
    void openFromLanding(std::vector<Step>& steps, int feature, const std::string& prefix);
    // The library's first picture tapped once the picker shows it.
    void pickFirstPicture(std::vector<Step>& steps, const std::string& screenshot);
    // Save as Copy tapped on the export sheet.
    void chooseSaveAsCopy(std::vector<Step>& steps, const std::string& screenshot);
    // The save confirmation, seen once the copy is in the library. It fades away by itself,
    // so once seen the step waits no more for it.
    void waitForSaveSuccess(std::vector<Step>& steps, const std::string& screenshot, std::size_t picturesAfter);
    // The copy that lands in the library next to the photo, checked against the rendered picture;
    // `more` checks it further.
    void expectSavedCopy(std::vector<Step>& steps, const std::string& screenshot, std::function<CGImageRef()> rendered,
                         std::function<void(const CGImage& saved, const CGImage& rendered)> more = nullptr);
    // Runs the application's main loop with the steps played on it, one after the other.
    void play(std::vector<Step> steps);

    std::unique_ptr<DisplayServer> server_;
    std::filesystem::path library_;
    std::filesystem::path screens_;
    std::string failure_;
    // What the waiting step saw last, added to a failure.
    std::string note_;
};

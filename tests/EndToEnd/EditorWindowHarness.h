#pragma once
// The application in a window on a private X server, driven step by step as a user would:
// wait until a screen is ready, photograph it, click. Used by the effect editors' window
// tests; each screen's picture is kept in editor-screens/<test>/.

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "tests/Support/DisplayServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace windowtest {

// The controller the user sees: the top of the root navigation, then whatever it presents.
std::shared_ptr<UIViewController> visibleController();

template <typename T>
std::shared_ptr<T> visible() {
    return std::dynamic_pointer_cast<T>(visibleController());
}

// The first shown view under root, depth first, of type T that passes the check.
template <typename T>
std::shared_ptr<T> findView(const std::shared_ptr<UIView>& root, const std::function<bool(T&)>& check = nullptr) {
    if (!root || root->isHidden()) return nullptr;
    if (auto match = std::dynamic_pointer_cast<T>(root); match && (!check || check(*match))) return match;
    for (const auto& child : root->subviews())
        if (auto found = findView<T>(child, check)) return found;
    return nullptr;
}

// The controller's view while it is in the window.
std::shared_ptr<UIView> viewOf(const std::shared_ptr<UIViewController>& controller);

struct Step {
    std::string screenshot;  // empty: nothing to keep
    std::function<bool()> ready;
    std::function<void()> act;
    int settleTurns = 20;
};

class EditorWindowTest : public ::testing::Test {
protected:
    // Starts the display server, a library holding the picture written by `writePicture`.
    void SetUp() override;
    void TearDown() override;
    virtual void writeLibrary(const std::filesystem::path& library) = 0;

    CGPoint onScreen(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local = std::nullopt) const;
    void click(const std::shared_ptr<UIView>& view) { server_->click(onScreen(view)); }
    // Onboarding, the landing screen's tile of the feature, the library's first picture.
    void openFromLanding(std::vector<Step>& steps, int feature, const std::string& prefix);
    void play(std::vector<Step> steps);
    std::size_t picturesInLibrary() const;

    std::unique_ptr<DisplayServer> server_;
    std::filesystem::path library_;
    std::filesystem::path screens_;
    std::string failure_;
    // What the waiting step saw last, added to a failure.
    std::string note_;
};

}  // namespace windowtest

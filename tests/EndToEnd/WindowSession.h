#pragma once
// The application in a window on a private X server, driven as a user would: a list of
// steps, each waiting until its screen is ready and settled, photographed into screens/
// beside the test, then acted on with clicks through the display server. Skipped without
// Xvfb. A test derives from WindowSession and fills the photo library in prepareLibrary.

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

    // A point of a view, on the display server's screen.
    CGPoint onScreen(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local = std::nullopt) const;
    void click(const std::shared_ptr<UIView>& view);
    // Runs the application's main loop with the steps played on it, one after the other.
    void play(std::vector<Step> steps);

    std::unique_ptr<DisplayServer> server_;
    std::filesystem::path library_;
    std::filesystem::path screens_;
    std::string failure_;
};

#pragma once
// Pieces of layout the blur and double-exposure scenes share: bar buttons wired to a
// screen's actions and the compare button that restores on every way a touch can end.

#include <functional>
#include <memory>
#include <string>

#include "Platform/UIKit/UIButton.h"

namespace EditorLayout {

constexpr CGFloat kTopBarY = 44;
constexpr CGFloat kTopBarHeight = 50;

// An icon button, or a titled pill when the title is not empty.
std::shared_ptr<UIButton> makeButton(const CGRect& frame, const std::string& picture, const std::string& title = "");

template <typename Screen>
void connect(UIButton& button, const std::weak_ptr<Screen>& screen, void (Screen::*action)(UIControl&),
             unsigned events = UIControlEventTouchUpInside) {
    button.addTarget([screen, action](UIControl& sender) {
        if (auto self = screen.lock()) ((*self).*action)(sender);
    }, events);
}

// Down shows the original; up inside, up outside and a cancelled touch restore the edit.
template <typename Screen>
void connectCompare(UIButton& button, const std::weak_ptr<Screen>& screen, void (Screen::*before)(UIControl&),
                    void (Screen::*after)(UIControl&)) {
    connect(button, screen, before, UIControlEventTouchDown);
    connect(button, screen, after, UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
}

}  // namespace EditorLayout

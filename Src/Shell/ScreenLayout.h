#pragma once
// Pieces of layout every editing screen shares: the black root the controls are added to, the
// top bar's places, icon and titled buttons, captions, controls wired weakly to a screen's
// actions, and a compare button that restores on every way a touch can end.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"

class UIViewController;

namespace ScreenLayout {

constexpr CGFloat kTopBarY = 44;
constexpr CGFloat kTopBarHeight = 50;

// The top bar's usual places: the leading icon, the centred icon and the trailing titled button.
inline CGRect leadingBarButtonFrame() { return {{12, kTopBarY + 5}, {40, 40}}; }
inline CGRect centerBarButtonFrame(CGFloat width) { return {{width / 2 - 20, kTopBarY + 5}, {40, 40}}; }
inline CGRect trailingBarButtonFrame(CGFloat width) { return {{width - 92, kTopBarY + 8}, {80, 34}}; }

// Names the screen's type without deducing it from the action, so inherited actions bind too.
template <typename Screen>
using ActionOf = void (std::common_type_t<Screen>::*)(UIControl&);

// A black view the size of the main screen.
std::shared_ptr<UIView> makeScreenRoot();
// Adds the views to the root in order, the first lowest, and makes the root the screen's view.
void installScreen(UIViewController& screen, const std::shared_ptr<UIView>& root,
                   const std::vector<std::shared_ptr<UIView>>& views);

inline UIViewAutoresizing flexible(unsigned mask) { return static_cast<UIViewAutoresizing>(mask); }

// An icon button fitted to its frame; an empty picture leaves it blank.
std::shared_ptr<UIButton> makeButton(const CGRect& frame, const std::string& picture);
// White bold title on the background, when there is one.
std::shared_ptr<UIButton> makeTitledButton(const CGRect& frame, const std::string& title,
                                           UIColorRef background = UIColor::named("BaseAccentColor"));
// A titled button with fully rounded ends.
std::shared_ptr<UIButton> makePillButton(const CGRect& frame, const std::string& title,
                                         UIColorRef background = UIColor::named("BaseAccentColor"));
// White 14-point text.
std::shared_ptr<UILabel> makeLabel(const CGRect& frame, const std::string& text,
                                   NSTextAlignment alignment = NSTextAlignment::natural);

// The screen is held weakly: a control firing after its screen is gone does nothing.
template <typename Screen>
void connect(UIControl& control, const std::weak_ptr<Screen>& screen, ActionOf<Screen> action,
             unsigned events = UIControlEventTouchUpInside) {
    control.addTarget([screen, action](UIControl& sender) {
        if (auto self = screen.lock()) ((*self).*action)(sender);
    }, events);
}

// Down shows the original; up inside, up outside and a cancelled touch restore the edit.
template <typename Screen>
void connectCompare(UIButton& button, const std::weak_ptr<Screen>& screen, ActionOf<Screen> before,
                    ActionOf<Screen> after) {
    connect(button, screen, before, UIControlEventTouchDown);
    connect(button, screen, after,
            UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
}

}  // namespace ScreenLayout

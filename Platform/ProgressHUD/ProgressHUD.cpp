/*
 * Keeps one HUD for the whole process in a function-local state that every static method reads or
 * writes. show() clears the previous HUD, records the status and blocking flag, then builds a view
 * tree from the stored colour and font and adds it to the key window. dismiss() undoes this but
 * leaves colour and font alone. The queries answer from the recorded state, not from the view
 * tree.
 */
#include "Platform/ProgressHUD/ProgressHUD.h"

#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIWindow.h"

#include <memory>

namespace {

struct HUDState {
    UIColorRef color = UIColor::white(0.1, 0.85);
    UIFontRef font = UIFont::systemFont(15);
    std::optional<std::string> status;
    bool blocks = false;
    // Null while no HUD is shown, and also after a show() that found no key window.
    std::shared_ptr<UIView> view;
};

HUDState& state() {
    // Built on first use, so the default colour and font are not created during static
    // initialisation.
    static HUDState hud;
    return hud;
}

constexpr CGFloat kBoxWidth = 180;
constexpr CGFloat kBoxHeight = 120;

std::shared_ptr<UIView> makeHUDView(const CGRect& bounds, const std::string& status, bool blocks) {
    const auto& hud = state();
    // A blocking HUD covers the window and swallows touches; otherwise only the box is there
    // and it lets touches through.
    auto cover = std::make_shared<UIView>(blocks ? bounds : CGRect{});
    cover->setUserInteractionEnabled(blocks);
    const CGRect boxFrame{{(bounds.size.width - kBoxWidth) / 2, (bounds.size.height - kBoxHeight) / 2},
                          {kBoxWidth, kBoxHeight}};
    auto box = std::make_shared<UIView>(blocks ? boxFrame : CGRect{{0, 0}, boxFrame.size});
    // Shrinks the cover to the box, which sits at its origin, so both modes look alike: in a 320
    // by 568 window the box lands at (70, 224).
    if (!blocks) cover->setFrame(boxFrame);
    box->setBackgroundColor(hud.color);
    box->layer()->setCornerRadius(14);
    box->setUserInteractionEnabled(false);
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::whiteLarge);
    spinner->setFrame(CGRect{{(kBoxWidth - 40) / 2, 22}, {40, 40}});
    spinner->startAnimating();
    box->addSubview(spinner);
    auto label = std::make_shared<UILabel>(CGRect{{8, 72}, {kBoxWidth - 16, 32}});
    label->setText(status);
    label->setFont(hud.font);
    label->setTextColor(UIColor::white());
    label->setTextAlignment(NSTextAlignment::center);
    box->addSubview(label);
    cover->addSubview(box);
    return cover;
}

}  // namespace

void ProgressHUD::setBackgroundColor(UIColorRef color) { state().color = std::move(color); }
void ProgressHUD::setFont(UIFontRef font) { state().font = std::move(font); }

void ProgressHUD::show(const std::string& status, bool allowsInteraction) {
    // Must come before the new view is stored, since dismiss() finds the old one only through
    // hud.view.
    dismiss();
    auto& hud = state();
    // Recorded before the window lookup, so isVisible() is true even when no view could be added.
    hud.status = status;
    hud.blocks = !allowsInteraction;
    auto window = UIApplication::shared()->keyWindow();
    if (!window) return;
    hud.view = makeHUDView(window->bounds(), status, hud.blocks);
    window->addSubview(hud.view);
}

void ProgressHUD::dismiss() {
    auto& hud = state();
    if (hud.view) hud.view->removeFromSuperview();
    hud.view = nullptr;
    hud.status.reset();
    hud.blocks = false;
}

bool ProgressHUD::isVisible() { return state().status.has_value(); }
std::optional<std::string> ProgressHUD::status() { return state().status; }
bool ProgressHUD::blocksTouches() { return state().blocks; }
UIColorRef ProgressHUD::backgroundColor() { return state().color; }
UIFontRef ProgressHUD::font() { return state().font; }

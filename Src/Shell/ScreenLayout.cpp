/*
 * Creates the views editing screens are assembled from. The button makers build on one another:
 * makePillButton rounds what makeTitledButton returns, which in turn starts from makeButton
 * without a picture. installScreen then hangs the finished controls on a root and hands it to the
 * screen.
 */
#include "Src/Shell/ScreenLayout.h"

#include <utility>

#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"

namespace ScreenLayout {

std::shared_ptr<UIView> makeScreenRoot() {
    auto root = std::make_shared<UIView>(UIScreen::main()->bounds());
    root->setBackgroundColor(UIColor::black());
    return root;
}

void installScreen(UIViewController& screen, const std::shared_ptr<UIView>& root,
                   const std::vector<std::shared_ptr<UIView>>& views) {
    for (const auto& view : views) root->addSubview(view);
    screen.setView(root);
}

std::shared_ptr<UIButton> makeButton(const CGRect& frame, const std::string& picture) {
    auto button = std::make_shared<UIButton>(frame);
    // makeTitledButton passes an empty name, which skips the image lookup.
    if (!picture.empty()) button->setImage(UIImage::named(picture), UIControlStateNormal);
    button->setContentMode(UIViewContentMode::scaleAspectFit);
    return button;
}

std::shared_ptr<UIButton> makeTitledButton(const CGRect& frame, const std::string& title, UIColorRef background) {
    auto button = makeButton(frame, "");
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::white(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFont(15));
    // A null background leaves the button's own background untouched.
    if (background) button->setBackgroundColor(std::move(background));
    return button;
}

std::shared_ptr<UIButton> makePillButton(const CGRect& frame, const std::string& title, UIColorRef background) {
    auto button = makeTitledButton(frame, title, std::move(background));
    // Half the height gives round ends: a 34-point button gets a radius of 17. The radius comes
    // from the frame passed in, so a later change of height needs a new one.
    button->layer()->setCornerRadius(frame.size.height / 2);
    return button;
}

std::shared_ptr<UILabel> makeLabel(const CGRect& frame, const std::string& text, NSTextAlignment alignment) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setTextColor(UIColor::white());
    label->setFont(UIFont::systemFont(14));
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace ScreenLayout

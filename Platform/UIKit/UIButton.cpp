/*
 * Resolves a button's look for its current state and lays it out. The setters and state changes
 * all end in refresh, which copies the resolved title, colour and pictures into the subviews and
 * asks for layout. Layout and measuring then use the label's text and the current pictures, so a
 * change that bypasses refresh would not show in the title.
 */
#include "Platform/UIKit/UIButton.h"

#include <algorithm>

UIButton::UIButton(const CGRect& frame, UIButtonType type)
    : UIControl(frame), type_(type), backgroundView_(std::make_shared<UIImageView>()),
      imageView_(std::make_shared<UIImageView>()), titleLabel_(std::make_shared<UILabel>()) {
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    titleLabel_->setFont(UIFont::systemFont(15));
    // Subviews draw in the order added: background at the back, then picture, then title.
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

template <typename T>
T UIButton::lookup(const std::map<unsigned, T>& values, unsigned state) {
    if (auto it = values.find(state); it != values.end()) return it->second;
    // Selected and highlighted together fall back to selected, then to normal.
    if (auto it = values.find(state & ~unsigned(UIControlStateHighlighted)); it != values.end()) return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
    return T{};
}

void UIButton::setTitle(const std::optional<std::string>& title, unsigned state) { titles_[state] = title; refresh(); }
std::optional<std::string> UIButton::title(unsigned state) const { return lookup(titles_, state); }
void UIButton::setTitleColor(UIColorRef color, unsigned state) { titleColors_[state] = std::move(color); refresh(); }

UIColorRef UIButton::titleColor(unsigned state) const {
    // A null colour, stored or not found, leads to the type's default.
    if (auto color = lookup(titleColors_, state)) return color;
    return type_ == UIButtonType::system ? tintColor() : UIColor::white();
}

void UIButton::setImage(UIImageRef image, unsigned state) { images_[state] = std::move(image); refresh(); }
UIImageRef UIButton::image(unsigned state) const { return lookup(images_, state); }
void UIButton::setBackgroundImage(UIImageRef image, unsigned state) { backgrounds_[state] = std::move(image); refresh(); }
UIImageRef UIButton::backgroundImage(unsigned state) const { return lookup(backgrounds_, state); }

void UIButton::stateDidChange() {
    UIControl::stateDidChange();
    refresh();
}

void UIButton::refresh() {
    titleLabel_->setText(currentTitle().value_or(""));
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(currentImage());
    backgroundView_->setImage(currentBackgroundImage());
    // The system button dims while pressed or disabled.
    if (type_ == UIButtonType::system) titleLabel_->setAlpha(isHighlighted() || !isEnabled() ? 0.35 : 1);
    setNeedsLayout();
}

void UIButton::layoutSubviews() {
    CGRect b = bounds();
    backgroundView_->setFrame(b);
    CGRect content = UIEdgeInsetsInsetRect(b, contentEdgeInsets);
    CGSize imageSize = currentImage() ? currentImage()->size() : CGSize{};
    CGSize titleSize = titleLabel_->text().empty() ? CGSize{} : titleLabel_->sizeThatFits({0, 0});
    // The title gets the width the picture leaves, never below zero: in 100 points of content with
    // a picture 30 wide, a title measuring 90 is cut to 70.
    titleSize.width = std::min(titleSize.width, std::max<CGFloat>(0, content.width() - imageSize.width));
    // Picture and title are centred as one group with no gap between them.
    CGFloat x = content.midX() - (imageSize.width + titleSize.width) / 2;
    imageView_->setFrame({x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height});
    titleLabel_->setFrame({x + imageSize.width, content.midY() - titleSize.height / 2, titleSize.width, titleSize.height});
}

// The offered size is ignored. The background picture sets a minimum and is not added: a picture
// of 20, a title of 40 and insets of 10 on each side make a width of 80, which a background 100
// wide raises to 100.
CGSize UIButton::sizeThatFits(const CGSize& /*size*/) const {
    CGSize imageSize = currentImage() ? currentImage()->size() : CGSize{};
    CGSize titleSize = titleLabel_->text().empty() ? CGSize{} : titleLabel_->sizeThatFits({0, 0});
    CGSize result{imageSize.width + titleSize.width + contentEdgeInsets.left + contentEdgeInsets.right,
                  std::max(imageSize.height, titleSize.height) + contentEdgeInsets.top + contentEdgeInsets.bottom};
    if (auto background = currentBackgroundImage()) {
        result.width = std::max(result.width, background->size().width);
        result.height = std::max(result.height, background->size().height);
    }
    return result;
}

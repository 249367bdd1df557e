/*
 * Declares a control that stores its values by state and draws them through three subviews made in
 * its constructor. Storing a value or changing state refreshes those subviews, and an override of
 * stateDidChange must call this class's version to keep that working.
 */
#pragma once
// A push button with a title, a picture and a background picture per control state;
// a state without its own value shows the normal state's.

#include <map>
#include <optional>
#include <string>

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

// A system button's title defaults to the tint colour and dims when pressed or disabled; a custom
// one defaults to white and does not dim.
enum class UIButtonType { custom, system };

class UIButton : public UIControl {
public:
    UIButton() : UIButton(CGRect{}) {}
    explicit UIButton(const CGRect& frame, UIButtonType type = UIButtonType::custom);
    static std::shared_ptr<UIButton> button(UIButtonType type) { return std::make_shared<UIButton>(CGRect{}, type); }

    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::optional<std::string>& title, unsigned state);
    std::optional<std::string> title(unsigned state) const;
    void setTitleColor(UIColorRef color, unsigned state);
    UIColorRef titleColor(unsigned state) const;
    void setImage(UIImageRef image, unsigned state);
    UIImageRef image(unsigned state) const;
    void setBackgroundImage(UIImageRef image, unsigned state);
    UIImageRef backgroundImage(unsigned state) const;

    // The current values are looked up from state() on each call and not cached, so they follow a
    // state change at once.
    std::optional<std::string> currentTitle() const { return title(state()); }
    UIColorRef currentTitleColor() const { return titleColor(state()); }
    UIImageRef currentImage() const { return image(state()); }
    UIImageRef currentBackgroundImage() const { return backgroundImage(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    // A plain field: assigning it asks for no layout, so call setNeedsLayout afterwards on a
    // button already shown.
    UIEdgeInsets contentEdgeInsets;

    void layoutSubviews() override;
    CGSize sizeThatFits(const CGSize& size) const override;
    // The zero size is only a filler, as sizeThatFits does not read its argument.
    CGSize intrinsicContentSize() const override { return sizeThatFits({0, 0}); }

protected:
    void stateDidChange() override;

private:
    template <typename T>
    static T lookup(const std::map<unsigned, T>& values, unsigned state);
    void refresh();

    UIButtonType type_;
    // Keyed by the combined state bits. A key holding no title differs from a missing key: only
    // the missing one falls back to another state.
    std::map<unsigned, std::optional<std::string>> titles_;
    std::map<unsigned, UIColorRef> titleColors_;
    std::map<unsigned, UIImageRef> images_;
    std::map<unsigned, UIImageRef> backgrounds_;
    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_;
};

#pragma once
// The top banner: a picture and a text on a light background with rounded bottom corners,
// loaded from the nib "CustomTopAlertView".

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

#include <memory>
#include <optional>
#include <string>

class UIImageView;
class UILabel;

class CustomTopAlertView : public UIView {
public:
    static std::shared_ptr<CustomTopAlertView> make(const CGRect& frame);
    explicit CustomTopAlertView(const CGRect& frame) : UIView(frame) {}

    std::weak_ptr<UIImageView> alertImageView;
    std::weak_ptr<UILabel> alertLabel;
    const UIColorRef defaultBackgroundColor = UIColor::make(236 / 255.0, 247 / 255.0, 1, 1);
    const UIColorRef defaultAletTextColor = UIColor::make(11 / 255.0, 13 / 255.0, 15 / 255.0, 1);

    std::shared_ptr<UIView> loadViewFromNib();
    void setupView();
    // Absent values hide their view.
    void configure(const UIImageRef& image, const std::optional<std::string>& text);
    // Absent values take the defaults.
    void setColors(const UIColorRef& background, const UIColorRef& text);
};

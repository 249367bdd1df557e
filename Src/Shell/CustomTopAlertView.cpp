/*
 * Builds the banner's content in code, registers it under a nib name and loads it into the view.
 * The factory creates the view and loads the content, which fills the picture and label outlets;
 * then the bottom corners are rounded and default colours applied. Text, image and colours are set
 * through those outlets, so loading must come first.
 */
#include "Src/Shell/CustomTopAlertView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Shell/Outlet.h"

namespace {

// Content sits in the lowest 64 points, so that it stays below a notch when the banner is taller.
std::vector<std::shared_ptr<UIView>> makeContent(UIResponder* owner) {
    // Laid out for a 64-point banner. At 84 points the content grows by 20 and the flexible top
    // margins take it all: the picture moves from y = 18 to 38 and stays 18 points above the
    // bottom edge.
    auto content = std::make_shared<UIView>(CGRect{{0, 0}, {390, 64}});
    content->setBackgroundColor(UIColor::clear());
    const auto stretch =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->autoresizingMask = stretch;
    auto picture = std::make_shared<UIImageView>(CGRect{{16, 18}, {28, 28}});
    picture->setContentMode(UIViewContentMode::scaleAspectFit);
    picture->autoresizingMask = UIViewAutoresizingFlexibleTopMargin;
    auto label = std::make_shared<UILabel>(CGRect{{52, 18}, {322, 28}});
    label->setFont(UIFont::boldSystemFont(16));
    label->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    content->addSubview(picture);
    content->addSubview(label);
    if (auto banner = dynamic_cast<CustomTopAlertView*>(owner)) {
        banner->alertImageView = picture;
        banner->alertLabel = label;
    }
    return {content};
}

// Registers the content while this file's globals are initialised; the comma expression just gives
// the constant a value.
const bool registered = (UINib::registerNib("CustomTopAlertView", makeContent), true);

}  // namespace

std::shared_ptr<CustomTopAlertView> CustomTopAlertView::make(const CGRect& frame) {
    auto banner = std::make_shared<CustomTopAlertView>(frame);
    banner->loadViewFromNib();
    return banner;
}

std::shared_ptr<UIView> CustomTopAlertView::loadViewFromNib() {
    auto content = loadFirstViewFromNib<UIView>("CustomTopAlertView", this);
    content->setFrame(bounds());
    addSubview(content);
    setupView();
    return content;
}

void CustomTopAlertView::setupView() {
    roundBottomCorners(*this, 16);
    setColors(nullptr, nullptr);
}

// A null image or absent text hides its view and leaves the old content in it; empty but present
// text keeps the label visible.
void CustomTopAlertView::configure(const UIImageRef& image, const std::optional<std::string>& text) {
    auto label = requireOutlet(alertLabel, "CustomTopAlertView", "alertLabel");
    label->setHidden(!text);
    if (text) label->setText(*text);
    auto picture = requireOutlet(alertImageView, "CustomTopAlertView", "alertImageView");
    picture->setHidden(!image);
    if (image) picture->setImage(image);
}

// Null picks the default for that colour alone and doesn't mean keep the current one: a green
// background with null text gets the default text colour.
void CustomTopAlertView::setColors(const UIColorRef& background, const UIColorRef& text) {
    setBackgroundColor(background ? background : defaultBackgroundColor);
    requireOutlet(alertLabel, "CustomTopAlertView", "alertLabel")->setTextColor(text ? text : defaultAletTextColor);
}

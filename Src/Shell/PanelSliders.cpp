/*
 * Draws the panel sliders' thin, single-coloured track and the value label. Both sliders share the
 * colour and track helpers, but CustomSlider colours itself on construction, while ThumbTextSlider
 * does so on waking from a nib, where it also adds its label. Layout then places the label and
 * refreshes its text.
 */
#include "Src/Shell/PanelSliders.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIColor.h"

#include <cstdio>

namespace {

void colourTrack(UISlider& slider) {
    // Without the named colour the platform's tints stay.
    auto colour = UIColor::named("slider_track_color");
    if (!colour) return;
    slider.minimumTrackTintColor = colour;
    slider.maximumTrackTintColor = colour;
}

// Only y comes from the platform's track: with bounds 300 wide and a platform track at y 14, the
// result is (0, 14, 300, 1). The qualified call names the platform's version, so it cannot come
// back here.
CGRect thinTrack(const UISlider& slider, const CGRect& bounds) {
    return {{0, slider.UISlider::trackRect(bounds).origin.y}, {bounds.size.width, 1}};
}

}  // namespace

// In a constructor the virtual call reaches this class's version, not a subclass's override.
CustomSlider::CustomSlider(const CGRect& frame) : UISlider(frame) { setupTrackColors(); }

void CustomSlider::setupTrackColors() { colourTrack(*this); }

CGRect CustomSlider::trackRect(const CGRect& bounds) const { return thinTrack(*this, bounds); }

ThumbTextSlider::ThumbTextSlider(const CGRect& frame) : UISlider(frame) {}

void ThumbTextSlider::awakeFromNib() {
    UISlider::awakeFromNib();
    addSubview(thumbTextLabel);
    thumbTextLabel->setTextAlignment(NSTextAlignment::center);
    thumbTextLabel->setTextColor(UIColor::white());
    thumbTextLabel->adjustsFontSizeToFitWidth = true;
    // One above the slider's own layer, to keep the text in front.
    thumbTextLabel->layer()->setZPosition(layer()->zPosition() + 1);
    colourTrack(*this);
}

void ThumbTextSlider::layoutSubviews() {
    UISlider::layoutSubviews();
    // The label is placed on the first layout only; later size changes leave its frame alone.
    if (!isInitialized) {
        const CGRect b = bounds();
        thumbTextLabel->setFrame({{b.origin.x, b.origin.y + 5}, {b.size.width, 30}});
        isInitialized = true;
    }
    updateThumbText();
}

void ThumbTextSlider::updateThumbText() {
    char text[64];
    // Rounds to a whole number: 0.256 gives "26".
    std::snprintf(text, sizeof text, "%0.0f", static_cast<double>(value() * 100.0f));
    thumbTextLabel->setText(text);
}

CGRect ThumbTextSlider::trackRect(const CGRect& bounds) const { return thinTrack(*this, bounds); }

#pragma once
// The sliders of the editors' bottom panels: a one-point track in "slider_track_color",
// optionally with the value (× 100) written over it.

#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UISlider.h"

#include <memory>

class CustomSlider : public UISlider {
public:
    explicit CustomSlider(const CGRect& frame = CGRect{});
    virtual void setupTrackColors();
    // One point high across the whole width, at the top of the platform's track.
    CGRect trackRect(const CGRect& bounds) const;
};

class ThumbTextSlider : public UISlider {
public:
    explicit ThumbTextSlider(const CGRect& frame = CGRect{});

    bool isInitialized = false;
    std::shared_ptr<UILabel> thumbTextLabel = std::make_shared<UILabel>();

    void awakeFromNib() override;
    void layoutSubviews() override;
    // value × 100, rounded.
    virtual void updateThumbText();
    CGRect trackRect(const CGRect& bounds) const;
};

#pragma once
// One or more lines of text in a font and colour, aligned in the bounds and centred
// vertically, wrapped at word boundaries when numberOfLines allows (a word wider than the
// line breaks between characters).

#include <string>
#include <vector>

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIView.h"

class UILabel : public UIView {
public:
    UILabel() : UILabel(CGRect{}) {}
    explicit UILabel(const CGRect& frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    UIFontRef font() const { return font_; }
    void setFont(UIFontRef font);
    UIColorRef textColor() const { return textColor_; }
    void setTextColor(UIColorRef color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    int numberOfLines = 1;  // 0: as many as needed
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byTruncatingTail;
    bool adjustsFontSizeToFitWidth = false;
    CGFloat minimumScaleFactor = 0;

    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    void draw(const CGRect& rect) override;
    // The lines the text takes at the width in the font, at most numberOfLines of them.
    std::vector<std::string> lines(CGFloat width, const UIFont& font) const;

private:
    UIFontRef fittingFont() const;

    std::string text_;
    UIFontRef font_;
    UIColorRef textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
};

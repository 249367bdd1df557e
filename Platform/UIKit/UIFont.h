#pragma once
// A font at a point size: the system fonts are DejaVu Sans and DejaVu Sans Bold;
// named fonts come from the bundle (Fonts/<name>.ttf or .otf) or the system's fonts.

#include <memory>
#include <string>

#include "Platform/CoreGraphics/CGFont.h"
#include "Platform/CoreGraphics/CGGeometry.h"

class UIFont;
using UIFontRef = std::shared_ptr<UIFont>;

class UIFont {
public:
    static UIFontRef systemFont(CGFloat size);
    static UIFontRef boldSystemFont(CGFloat size);
    // nullptr when no font of that name can be found.
    static UIFontRef named(const std::string& name, CGFloat size);

    UIFont(std::shared_ptr<CGFont> face, std::string name, CGFloat size);

    UIFontRef withSize(CGFloat size) const;
    CGFloat pointSize() const { return size_; }
    const std::string& fontName() const { return name_; }
    CGFloat ascender() const;
    CGFloat descender() const;  // negative, as on the platform
    CGFloat lineHeight() const;
    const CGFont& cgFont() const { return *face_; }

    // Size of one line of text in points: its advance by the line height.
    CGSize sizeOfText(const std::string& text) const;

private:
    std::shared_ptr<CGFont> face_;
    std::string name_;
    CGFloat size_;
};

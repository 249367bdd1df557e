#pragma once
// A font face from a TrueType/OpenType file, read through FreeType; glyph outlines
// become paths so text is drawn by the same rasteriser as everything else.

#include <memory>
#include <string>

#include "Platform/CoreGraphics/CGPath.h"

class CGFont {
public:
    // nullptr when the file is missing or is no font.
    static std::shared_ptr<CGFont> create(const std::string& path);
    ~CGFont();

    const std::string& fullName() const;
    const std::string& path() const;

    struct Metrics {
        CGFloat ascent = 0;   // above the baseline, positive
        CGFloat descent = 0;  // below the baseline, positive
        CGFloat leading = 0;
        CGFloat lineHeight() const { return ascent + descent + leading; }
    };
    Metrics metrics(CGFloat pointSize) const;
    // Advance width of a UTF-8 text, with kerning.
    CGFloat advance(const std::string& utf8, CGFloat pointSize) const;
    // Outlines of the text in a y-down space with the first baseline point at origin.
    CGPath textPath(const std::string& utf8, CGFloat pointSize, CGPoint origin) const;

    struct Face;
    explicit CGFont(std::unique_ptr<Face> face);

private:
    std::unique_ptr<Face> face_;
};

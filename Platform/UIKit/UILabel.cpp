/*
 * Measures, wraps and draws the label's text. Both sizeThatFits and draw take their lines from
 * lines(), so they break the text alike when given the same width and font. A word too wide for a
 * line goes through brokenWord, and draw first asks fittingFont, which may shrink the font of a
 * one-line label. The setters store a value and mark the view for redraw.
 */
#include "Platform/UIKit/UILabel.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Platform/UIKit/UIGraphics.h"

UILabel::UILabel(const CGRect& frame)
    : UIView(frame), font_(UIFont::systemFont(17)), textColor_(UIColor::black()) {
    setUserInteractionEnabled(false);
    isOpaque = false;
}

void UILabel::setText(const std::string& text) { text_ = text; setNeedsDisplay(); }
// A null font falls back to the default, so measuring and drawing can use font_ without a check.
void UILabel::setFont(UIFontRef font) { font_ = font ? std::move(font) : UIFont::systemFont(17); setNeedsDisplay(); }
void UILabel::setTextColor(UIColorRef color) { textColor_ = color ? std::move(color) : UIColor::black(); setNeedsDisplay(); }
void UILabel::setTextAlignment(NSTextAlignment alignment) { alignment_ = alignment; setNeedsDisplay(); }

namespace {

// A word wider than the line is broken between characters (never inside a UTF-8 sequence), as
// word wrapping does with a long address or path.
std::vector<std::string> brokenWord(const std::string& word, CGFloat width, const UIFont& font) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t next = i + 1;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
        // The loop above took in the continuation bytes (10xxxxxx), so i to next is one whole
        // UTF-8 sequence: "é", C3 A9, moves on by two bytes.
        std::string longer = piece + word.substr(i, next - i);
        // A piece holds at least one character even when that alone is wider than the line, so the
        // loop moves on and no empty piece comes out.
        if (!piece.empty() && font.sizeOfText(longer).width > width) {
            pieces.push_back(piece);
            longer = word.substr(i, next - i);
        }
        piece = std::move(longer);
        i = next;
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

}  // namespace

// Splits at newlines, then wraps words to the width when several lines are allowed.
std::vector<std::string> UILabel::lines(CGFloat width, const UIFont& font) const {
    std::vector<std::string> result;
    std::istringstream paragraphs(text_);
    std::string paragraph;
    // An empty text gives no lines and a newline at the very end adds none, but a blank paragraph
    // keeps its own empty line: "a\n\nb" gives three.
    while (std::getline(paragraphs, paragraph)) {
        if (numberOfLines == 1 || width <= 0) {
            result.push_back(paragraph);
            continue;
        }
        std::istringstream words(paragraph);
        std::string word, line;
        // Reading by words drops leading spaces and turns runs of them into one; the branch above
        // keeps a paragraph as written.
        while (words >> word) {
            if (font.sizeOfText(word).width > width) {
                if (!line.empty()) result.push_back(line);
                auto pieces = brokenWord(word, width, font);
                // All pieces but the last are full lines; the last stays open so that the
                // following words can join it.
                result.insert(result.end(), pieces.begin(), pieces.end() - 1);
                line = pieces.back();
                continue;
            }
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.sizeOfText(candidate).width > width) {
                result.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        result.push_back(line);
    }
    // A one-line label shows all its paragraphs joined by spaces, not just the first.
    if (numberOfLines == 1 && result.size() > 1) {
        std::string joined;
        for (auto& l : result) joined += (joined.empty() ? "" : " ") + l;
        result = {joined};
    }
    if (numberOfLines > 0 && static_cast<int>(result.size()) > numberOfLines) result.resize(numberOfLines);
    return result;
}

UIFontRef UILabel::fittingFont() const {
    if (!adjustsFontSizeToFitWidth || numberOfLines != 1 || minimumScaleFactor <= 0) return font_;
    CGFloat width = font_->sizeOfText(text_).width, available = bounds().size.width;
    if (width <= available || width <= 0) return font_;
    // Text 200 wide in a label of 150 asks for 0.75, so 17 points become 12.75. With a minimum of
    // 0.8 the scale stops there, and draw clips what still sticks out.
    CGFloat scale = std::max(minimumScaleFactor, available / width);
    return font_->withSize(font_->pointSize() * scale);
}

CGSize UILabel::sizeThatFits(const CGSize& size) const {
    // No width given means no limit, which is how intrinsicContentSize gets the unwrapped size.
    CGFloat limit = size.width > 0 ? size.width : 1e9;
    CGSize result;
    auto all = lines(limit, *font_);
    for (auto& line : all) result.width = std::max(result.width, font_->sizeOfText(line).width);
    result.height = std::ceil(font_->lineHeight() * static_cast<CGFloat>(all.size()));
    return result;
}

CGSize UILabel::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

void UILabel::draw(const CGRect& /*rect*/) {
    if (text_.empty()) return;
    auto font = fittingFont();
    CGRect b = bounds();
    auto all = lines(b.width(), *font);
    CGFloat lineHeight = font->lineHeight();
    // A block taller than the bounds starts above them and is cut equally at both ends: three
    // lines of 20 in a height of 40 start at -10.
    CGFloat y = b.minY() + (b.height() - lineHeight * static_cast<CGFloat>(all.size())) / 2;
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->clip(b);
    for (auto& line : all) {
        CGFloat width = font->sizeOfText(line).width;
        CGFloat x = b.minX();
        // Alignments other than centre and right start at the left edge.
        if (alignment_ == NSTextAlignment::center) x += (b.width() - width) / 2;
        else if (alignment_ == NSTextAlignment::right) x += b.width() - width;
        drawText(line, {x, y}, *font, *textColor_);
        y += lineHeight;
    }
    context->restoreGState();
}

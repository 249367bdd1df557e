/*
 * Compares a button's normal-state image with the named bundle picture; a missing button or image
 * on either side counts as no match.
 */
#include "EditorPictureMatch.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"

#include <cstring>

bool showsPicture(const std::shared_ptr<UIButton>& button, const std::string& name) {
    auto expected = UIImage::named(name);
    auto shown = button ? button->image(UIControlStateNormal) : nullptr;
    if (!expected || !shown) return false;
    const auto& a = *expected->cgImage();
    const auto& b = *shown->cgImage();
    // Dimensions are checked first because memcmp reads the byte count of a from both buffers.
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.bytesPerRow() * static_cast<std::size_t>(a.height())) == 0;
}

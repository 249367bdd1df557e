/*
 * Builds trait sets, either with a single field set and the rest left at their defaults or filled
 * in for a phone, and compares them field by field.
 */
#include "Platform/UIKit/UITraitCollection.h"

UITraitCollection UITraitCollection::withVerticalSizeClass(UIUserInterfaceSizeClass sizeClass) {
    UITraitCollection traits;
    traits.verticalSizeClass = sizeClass;
    return traits;
}

UITraitCollection UITraitCollection::withUserInterfaceStyle(UIUserInterfaceStyle style) {
    UITraitCollection traits;
    traits.userInterfaceStyle = style;
    return traits;
}

UITraitCollection UITraitCollection::forPhone(CGSize size, CGFloat scale, UIUserInterfaceStyle style) {
    UITraitCollection traits;
    traits.horizontalSizeClass = UIUserInterfaceSizeClass::compact;
    // Only the shape counts: 844 by 390 gives compact, 390 by 844 gives regular, and a square is
    // regular too.
    traits.verticalSizeClass =
        size.width > size.height ? UIUserInterfaceSizeClass::compact : UIUserInterfaceSizeClass::regular;
    // A phone's traits carry a definite style, so unspecified becomes light.
    traits.userInterfaceStyle = style == UIUserInterfaceStyle::unspecified ? UIUserInterfaceStyle::light : style;
    traits.userInterfaceIdiom = UIUserInterfaceIdiom::phone;
    traits.displayScale = scale;
    return traits;
}

bool operator==(const UITraitCollection& a, const UITraitCollection& b) {
    return a.horizontalSizeClass == b.horizontalSizeClass && a.verticalSizeClass == b.verticalSizeClass &&
           a.userInterfaceStyle == b.userInterfaceStyle && a.userInterfaceIdiom == b.userInterfaceIdiom &&
           a.displayScale == b.displayScale;
}

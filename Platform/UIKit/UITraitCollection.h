#pragma once
// Size classes, appearance and scale that a controller's content adapts to.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIDevice.h"

enum class UIUserInterfaceSizeClass { unspecified, compact, regular };
enum class UIUserInterfaceStyle { unspecified, light, dark };

struct UITraitCollection {
    UIUserInterfaceSizeClass horizontalSizeClass = UIUserInterfaceSizeClass::unspecified;
    UIUserInterfaceSizeClass verticalSizeClass = UIUserInterfaceSizeClass::unspecified;
    UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::unspecified;
    UIUserInterfaceIdiom userInterfaceIdiom = UIUserInterfaceIdiom::unspecified;
    CGFloat displayScale = 0;

    static UITraitCollection withVerticalSizeClass(UIUserInterfaceSizeClass sizeClass);
    static UITraitCollection withUserInterfaceStyle(UIUserInterfaceStyle style);

    // A phone's traits for a container of the given size: compact width always,
    // compact height in landscape.
    static UITraitCollection forPhone(CGSize size, CGFloat scale, UIUserInterfaceStyle style);
};

bool operator==(const UITraitCollection& a, const UITraitCollection& b);
inline bool operator!=(const UITraitCollection& a, const UITraitCollection& b) { return !(a == b); }

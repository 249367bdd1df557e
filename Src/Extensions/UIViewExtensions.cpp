/*
 * Sets corner rounding on a view's layer and renders a view into a picture; the top and bottom
 * variants apply the common rounding first and then choose the corners.
 */
#include "Src/Extensions/UIViewExtensions.h"

#include "Platform/Foundation/Log.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Extensions/ImageContext.h"

void roundCorners(UIView& view, CGFloat radius) {
    view.setClipsToBounds(true);
    view.layer()->setCornerRadius(radius);
}

void roundTopCorners(UIView& view, CGFloat radius) {
    roundCorners(view, radius);
    // In UIKit's coordinates y grows downwards, so the MinY corners are the top ones.
    view.layer()->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
}

void roundBottomCorners(UIView& view, CGFloat radius) {
    roundCorners(view, radius);
    view.layer()->setMaskedCorners(kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner);
}

UIImageRef snapshotImage(UIView& view) {
    auto result = drawImageInContext(view.bounds().size, 1, [&] {
        // Renders into the context that drawImageInContext() has made current for this callback.
        view.layer()->render(UIGraphicsGetCurrentContext());
    });
    if (!result) fatalError("snapshotImage: the view has no size to draw");
    return result;
}

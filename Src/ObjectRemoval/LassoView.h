#pragma once
// The lasso tool's drawing surface over the canvas: the live outline while the finger
// traces, the closed filled polygon once it lifts. The canvas renders these layers into
// pictures and merges them into the mask.

#include <memory>
#include <optional>

#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/QuartzCore/CAShapeLayer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

class LassoView : public UIView {
public:
    explicit LassoView(const CGRect& frame);

    std::optional<CGPath> lassoPath;
    std::shared_ptr<CALayer> nonInvertedMask;
    std::shared_ptr<CAShapeLayer> selectionBorderLayer;
    std::shared_ptr<CAShapeLayer> lassoLayer;
    double lassoBorderLineWidth = 10;

    // imageFromLayer of nonInvertedMask.
    virtual UIImageRef getMaskImage();
    virtual void beginLasso(const CGPoint& point);
    virtual void setBorderLineWidth(float width);
    virtual void addLassoPoint(const CGPoint& point);
    virtual void closeLasso();
    virtual void clearLasso();

    // The layer and its sublayers as a picture of the layer's bounds size at scale 1.
    static UIImageRef imageFromLayer(const std::shared_ptr<CALayer>& layer);
};

#pragma once
// A layer's placement over the canvas: rotation, scale and translation in clip-space units.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/GLKit/GLKMath.h"

class TransformationModel {
public:
    virtual ~TransformationModel() = default;

    double rotation = 0;          // radians, counter-clockwise on screen
    CGSize scale{1, 1};
    CGSize translation{0, 0};     // the canvas is 2 units wide and high, y up

    // T · S(scale) · S(1, a) · Rz · S(1, 1/a) · F: the layer covers the canvas with its own aspect,
    // rotates in units of equal length on both axes, then scales and moves in canvas axes.
    virtual GLKMatrix4 matrix(float canvasAspect, float overlayAspect) const;
    virtual void reset();
};

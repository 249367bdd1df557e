#pragma once
// Person mask from Vision's person segmentation: white on the person, at the segmentation's
// own resolution.

#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/UIKit/UIImage.h"

class SegmentationWithVision {
public:
    // nullptr, with a console line, when the picture has no bitmap or segmentation fails.
    static UIImageRef personMask(const UIImage& image);
};

// A picture of a pixel buffer's contents (scale 1, upright); nullptr for an unreadable buffer.
UIImageRef pictureFromPixelBuffer(const CVPixelBufferRef& buffer);

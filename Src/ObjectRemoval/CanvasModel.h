#pragma once
// The working pair of the history: the picture and mask the next state records, or that
// the last undo or redo restored, each with a flag saying it was replaced.

#include "Platform/UIKit/UIImage.h"

class CanvasModel {
public:
    virtual ~CanvasModel() = default;

    UIImageRef originalImage;
    UIImageRef maskImage;
    bool isOriginalImageChanged = false;
    bool isMaskImageChanged = false;

    // Both pictures at once; the flags are left alone.
    virtual void setImages(UIImageRef image, UIImageRef mask);
    // Absent pictures are broken invariants.
    virtual UIImageRef currentOriginalImage() const;
    virtual UIImageRef currentMaskImage() const;
};

#pragma once
// What the refine screen hands back to the editor that opened it.

#include "Platform/UIKit/UIImage.h"

class EditImageBackgroundDelegate {
public:
    virtual ~EditImageBackgroundDelegate() = default;
    // The picture cut out through the refined mask, and that mask (white erased, black kept),
    // both at the picture's pixel size.
    virtual void didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) = 0;
};

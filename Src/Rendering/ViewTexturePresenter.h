#pragma once
// What a canvas's view texture changed since its last frame, and the copy of that part alone
// into the next drawable: a drawable holds the frame shown, so the rest of it is current.

#include <memory>

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLTexture.h"
#include "Platform/MetalKit/CAMetalDrawable.h"
#include "Platform/MetalKit/CAMetalLayer.h"

class ViewTexturePresenter {
public:
    // Texture pixels, clipped to the texture when presented.
    void changed(const CGRect& area);
    void changedWhole() { whole_ = true; }

    // Copies what changed into the drawable, which has the view texture's size, and presents it
    // through the queue; all of it when the layer shows no frame of that size yet.
    void present(const std::shared_ptr<MTLTexture>& view, const std::shared_ptr<CAMetalDrawable>& drawable,
                 const CAMetalLayer& layer, MTLCommandQueue& queue);

private:
    CGRect box_ = CGRect::null();
    bool whole_ = true;
};

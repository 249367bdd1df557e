#pragma once
// Render pass descriptors: the colour attachment, its load and store actions and clear colour.

#include <memory>

#include "Platform/Metal/MTLTexture.h"
#include "Platform/Metal/MTLTypes.h"

struct MTLRenderPassColorAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadAction::dontCare;
    MTLStoreAction storeAction = MTLStoreAction::store;
    MTLClearColor clearColor = MTLClearColor{0, 0, 0, 1};
};

struct MTLRenderPassDescriptor {
    MTLRenderPassColorAttachmentDescriptor colorAttachments[1];
};

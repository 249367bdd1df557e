#pragma once
// Owns one mask texture (white marks what goes, black what stays) and paints brush stamps,
// loaded masks and lasso selections into it.

#include <memory>

#include "Platform/Metal/Metal.h"
#include "Src/ObjectRemoval/OperationType.h"

class CGImage;
class UIImage;
struct CGPoint;

class MaskDrawer {
public:
    // A width x height mask (truncated) cleared to opaque black.
    MaskDrawer(bool isSmoothBrush, double width, double height);
    virtual ~MaskDrawer() = default;

    // Nothing was stamped, merged or loaded since the mask was made: it is certainly empty.
    bool isMaskEmpty = true;
    std::shared_ptr<MTLTexture> maskTexture;
    std::shared_ptr<MTLCommandBuffer> commandBuffer;  // the open stroke's
    bool isSmoothBrush;

    std::shared_ptr<MTLTexture> brushTexture() const;

    virtual std::shared_ptr<MTLTexture> getMaskTexture() { return maskTexture; }
    // Replaces the mask with a picture of its size; other pictures leave the mask as it is.
    virtual void loadMask(const std::shared_ptr<UIImage>& mask);
    virtual void beginStroke();
    virtual void endStroke();
    // One brush stamp of size x size pixels centred on (x, y), encoded into the open stroke.
    virtual void drawBrushStamp(OperationType mode, double x, double y, float size);
    // Marks every pixel that the texture covers; marked pixels stay marked.
    virtual void mergeMask(const std::shared_ptr<MTLTexture>& texture);
    // The same for a picture covering only part of the mask, placed at origin (whole pixels):
    // it is copied into that part of staging (a texture of the mask's size) and only that part
    // of the mask is merged, so the cost follows the piece's size.
    void mergeMask(const CGImage& piece, const CGPoint& origin, const std::shared_ptr<MTLTexture>& staging);

    static const std::shared_ptr<MTLRenderPipelineState>& brushPipelineState();
    static const std::shared_ptr<MTLRenderPipelineState>& mergePipelineState();
};

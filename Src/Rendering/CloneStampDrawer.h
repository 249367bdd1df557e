#pragma once
// Paints clone-stamp dabs: a point clone from the model's source point, or a texture stamp cut
// from the model's reference box.

#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Metal/Metal.h"

class CloneStampModel;

class CloneStampDrawer {
public:
    virtual ~CloneStampDrawer() = default;

    // The reference box's pixels; set it absent to make the next texture stamp cut it again.
    std::shared_ptr<MTLTexture> cloneStampReferenceTextureForTypeTexture;

    // The rectangle's corners as normalised coordinates, in the standard quad's corner order.
    virtual std::vector<float> rectTextureCoordinates(double width, double height, const CGRect& rect);
    virtual void cutReferenceTexture(CloneStampModel& model, const std::shared_ptr<MTLTexture>& source,
                                     const std::shared_ptr<MTLCommandBuffer>& commandBuffer);
    // One dab by the model's type, encoded into the caller's command buffer.
    virtual void draw(CloneStampModel& model, const std::shared_ptr<MTLTexture>& source,
                      const std::shared_ptr<MTLTexture>& target, const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                      double x, double y, float size, float opacity);
    virtual void drawPointClone(CloneStampModel& model, float opacity, const std::shared_ptr<MTLTexture>& source,
                                const std::shared_ptr<MTLTexture>& target,
                                const std::shared_ptr<MTLCommandBuffer>& commandBuffer, double x, double y, float size);
    virtual void drawTextureStamp(CloneStampModel& model, float opacity, const std::shared_ptr<MTLTexture>& source,
                                  const std::shared_ptr<MTLTexture>& target,
                                  const std::shared_ptr<MTLCommandBuffer>& commandBuffer, double x, double y,
                                  float size);

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
    static const std::shared_ptr<MTLRenderPipelineState>& texturePipelineState();
    static const std::shared_ptr<MTLTexture>& stampPatternTexture();
};

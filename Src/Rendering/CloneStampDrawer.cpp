/*
 * Encodes clone-stamp dabs as textured quads into a command buffer supplied by the caller. The
 * model's type picks the path: a point clone samples the source around a point that the model
 * gives for each dab, while a texture stamp works from the reference box, whose pixels are cut
 * once and kept for later dabs. Both paths open their pass through beginDab, bind their own
 * fragment inputs and finish with drawQuad, so each dab is a render pass of its own.
 */
#include "Src/Rendering/CloneStampDrawer.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

// Log text in the order x, y, width, height.
std::string describe(const CGRect& r) {
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
           ", " + std::to_string(r.size.height) + ")";
}

// Binds the standard quad, the two coordinate buffers and the stamp matrix shared by both dab kinds.
std::shared_ptr<MTLRenderCommandEncoder> beginDab(const std::shared_ptr<MTLRenderPipelineState>& pipeline,
                                                  const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                                                  const std::shared_ptr<MTLTexture>& target,
                                                  const std::vector<float>& first, const std::vector<float>& second,
                                                  double x, double y, float size) {
    auto& resources = RenderingResources::shared();
    const double w = double(target->width()), h = double(target->height());
    const simd_float4x4 matrix = RenderingResources::makeStampTransform(x, y, size, w, h).modelMatrix();
    // The load action keeps what earlier dabs painted; a clear here would leave only the newest
    // dab.
    auto encoder = DrawerPipeline::beginPass(commandBuffer, target, MTLLoadAction::load);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(resources.standardVertexBuffer, 0, 0);
    encoder->setVertexBuffer(resources.standardTextureBuffer, 0, 1);
    // Slot 2 takes the coordinates to sample from, slot 3 the dab's own square on the target. Both
    // callers pass them in this order, as they share one vertex function.
    encoder->setVertexBuffer(RenderingResources::makeBuffer(first), 0, 2);
    encoder->setVertexBuffer(RenderingResources::makeBuffer(second), 0, 3);
    // The bytes are copied into the command buffer at the call, so the local matrix may go out of
    // scope when this function returns.
    encoder->setVertexBytes(&matrix, sizeof(matrix), 4);
    return encoder;
}

}  // namespace

// Both dab kinds blend premultiplied source-over, so a dab changes only what its brush covers.
const std::shared_ptr<MTLRenderPipelineState>& CloneStampDrawer::pipelineState() {
    // Built on the first call and shared by all drawers. A failed build is kept as well: the
    // pointer stays null and is not tried again.
    static const auto state =
        DrawerPipeline::makeRender("cloneStampVertex", "cloneStampFragment", DrawerBlending::premultipliedOver);
    return state;
}

const std::shared_ptr<MTLRenderPipelineState>& CloneStampDrawer::texturePipelineState() {
    // The vertex function is the point clone's, so beginDab's bindings serve both pipelines; the
    // fragment function alone differs.
    static const auto state =
        DrawerPipeline::makeRender("cloneStampVertex", "cloneStampTextureFragment", DrawerBlending::premultipliedOver);
    return state;
}

const std::shared_ptr<MTLTexture>& CloneStampDrawer::stampPatternTexture() {
    // Loaded once, on first use. Without the file the result stays null for the rest of the run,
    // and drawTextureStamp leaves that texture slot unbound.
    static const auto texture = []() -> std::shared_ptr<MTLTexture> {
        const auto path = Bundle::main().pathForResource("textureCloneStamp", "png");
        if (!path) return nullptr;
        return RenderingResources::makeTexture(UIImage::contentsOfFile(*path));
    }();
    return texture;
}

// Neither width nor height may be zero, as both are divisors. For a 200 x 100 texture and a
// rectangle at (20, 10) sized 40 x 20, the centre is (40, 20) and the half sides are 20 and 10.
// The corners (20, 30), (60, 30), (20, 10), (60, 10) become (0.1, 0.3), (0.3, 0.3), (0.1, 0.1),
// (0.3, 0.1).
std::vector<float> CloneStampDrawer::rectTextureCoordinates(double width, double height, const CGRect& rect) {
    const float mx = static_cast<float>(rect.midX()), my = static_cast<float>(rect.midY());
    const float hw = static_cast<float>(rect.width() / 2), hh = static_cast<float>(rect.height() / 2);
    std::vector<float> v = {mx - hw, my + hh, mx + hw, my + hh, mx - hw, my - hh, mx + hw, my - hh};
    // Even places hold x and are divided by the width, odd places hold y and are divided by the
    // height.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] /= static_cast<float>(i % 2 == 0 ? width : height);
    return v;
}

// Draws the source into a new texture of the box's size, with coordinates that span the box alone.
// The copy is given the caller's command buffer, ahead of the dab that samples it, so no separate
// commit or wait is needed.
void CloneStampDrawer::cutReferenceTexture(CloneStampModel& model, const std::shared_ptr<MTLTexture>& source,
                                           const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    const CGRect box = model.referencePointInitialBox;
    Log::print("CloneStampDrawer:: reference box " + describe(box));
    const auto coordinates = rectTextureCoordinates(double(source->width()), double(source->height()), box);
    cloneStampReferenceTextureForTypeTexture = RenderingResources::makeEmptyTexture(box.width(), box.height());
    BasicDrawer().draw(source, cloneStampReferenceTextureForTypeTexture, nullptr, {}, coordinates, commandBuffer, 1);
}

void CloneStampDrawer::draw(CloneStampModel& model, const std::shared_ptr<MTLTexture>& source,
                            const std::shared_ptr<MTLTexture>& target,
                            const std::shared_ptr<MTLCommandBuffer>& commandBuffer, double x, double y, float size,
                            float opacity) {
    // Every type other than Texture is painted as a point clone.
    if (model.type == CloneStampModel::CloneStampType::Texture) {
        drawTextureStamp(model, opacity, source, target, commandBuffer, x, y, size);
    } else {
        drawPointClone(model, opacity, source, target, commandBuffer, x, y, size);
    }
}

void CloneStampDrawer::drawPointClone(CloneStampModel& model, float opacity, const std::shared_ptr<MTLTexture>& source,
                                      const std::shared_ptr<MTLTexture>& target,
                                      const std::shared_ptr<MTLCommandBuffer>& commandBuffer, double x, double y,
                                      float size) {
    const double w = double(target->width()), h = double(target->height());
    const auto destination = RenderingResources::makeSquareTextureCoordinates(false, false, x, y, w, h, size);
    // The model maps the dab's position to the place to copy from, so the sampled spot is worked
    // out anew for each dab.
    const CGPoint from = model.sourcePoint(x, y, 0, 0);
    // The flips apply to the sampled square alone. The destination square above stays upright, so
    // the copied pixels are mirrored but the dab itself does not move.
    const auto sourceSquare = RenderingResources::makeSquareTextureCoordinates(
        model.isHorizontallyFlip, model.isVerticallyFlip, from.x, from.y, w, h, size);
    const auto& pipeline = pipelineState();
    // Tested before beginDab, since an encoder once opened has to be ended; without a pipeline the
    // dab is dropped.
    if (!pipeline) return;
    auto encoder = beginDab(pipeline, commandBuffer, target, sourceSquare, destination, x, y, size);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentTexture(RenderingResources::shared().brushTexture(), 1);
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(opacity), 0, 0);
    DrawerPipeline::drawQuad(*encoder);
}

void CloneStampDrawer::drawTextureStamp(CloneStampModel& model, float opacity,
                                        const std::shared_ptr<MTLTexture>& source,
                                        const std::shared_ptr<MTLTexture>& target,
                                        const std::shared_ptr<MTLCommandBuffer>& commandBuffer, double x, double y,
                                        float size) {
    // Only the first dab cuts. Later dabs reuse those pixels even if the source or the box has
    // changed since, until the field is reset.
    if (!cloneStampReferenceTextureForTypeTexture) cutReferenceTexture(model, source, commandBuffer);
    const double w = double(target->width()), h = double(target->height());
    const auto destination = RenderingResources::makeSquareTextureCoordinates(false, false, x, y, w, h, size);
    const CGRect box = model.referencePointInitialBox;
    const auto boxCoordinates = rectTextureCoordinates(w, h, box);
    const auto& pipeline = texturePipelineState();
    if (!pipeline) return;
    auto encoder = beginDab(pipeline, commandBuffer, target, boxCoordinates, destination, x, y, size);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentTexture(RenderingResources::shared().brushTexture(), 1);
    // The one optional input; the other textures are bound for every dab.
    if (stampPatternTexture()) encoder->setFragmentTexture(stampPatternTexture(), 2);
    encoder->setFragmentTexture(cloneStampReferenceTextureForTypeTexture, 3);
    const simd_float2 targetSize{float(w), float(h)};
    const simd_float2 boxSize{float(box.width()), float(box.height())};
    // A fortieth of each target side, so a 2000 x 1000 target gives 50 x 25.
    const simd_float2 grain{float(0.025 * w), float(0.025 * h)};
    const simd_float2 origin{float(box.minX()), float(box.minY())};
    // Sizes and origin go to the shader in pixels, unlike the normalised coordinates in the vertex
    // buffers. The slot numbers are a contract with the fragment function: opacity sits at 4 here
    // but at 0 in the point clone.
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(targetSize), 0, 0);
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(boxSize), 0, 1);
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(grain), 0, 2);
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(origin), 0, 3);
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(opacity), 0, 4);
    DrawerPipeline::drawQuad(*encoder);
}

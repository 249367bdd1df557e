#include "Src/Rendering/MaskDrawer.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

const simd_float4 kMarkingColor{1, 1, 1, 1};
const simd_float4 kKeepingColor{0, 0, 0, 1};

// The drawer's own brush textures; a missing or unreadable picture leaves one absent.
std::shared_ptr<MTLTexture> loadBrush(const char* name) {
    const auto path = Bundle::main().pathForResource(name, "png");
    if (!path) return nullptr;
    return RenderingResources::makeTexture(UIImage::contentsOfFile(*path));
}

const std::shared_ptr<MTLTexture>& hardBrush() {
    static const auto texture = loadBrush("brush");
    return texture;
}

const std::shared_ptr<MTLTexture>& smoothBrush() {
    static const auto texture = loadBrush("brush_smooth");
    return texture;
}

}  // namespace

const std::shared_ptr<MTLRenderPipelineState>& MaskDrawer::brushPipelineState() {
    static const auto state = DrawerPipeline::makeRender("maskDrawerVertex", "maskDrawerFragment", DrawerBlending::sourceOver);
    return state;
}

const std::shared_ptr<MTLRenderPipelineState>& MaskDrawer::mergePipelineState() {
    static const auto state = DrawerPipeline::makeRender("mergeVertex", "mergeFragment", DrawerBlending::off);
    return state;
}

MaskDrawer::MaskDrawer(bool smooth, double width, double height)
    : maskTexture(RenderingResources::makeEmptyTexture(width, height)), isSmoothBrush(smooth) {
    clear(maskTexture, {kKeepingColor.x, kKeepingColor.y, kKeepingColor.z, kKeepingColor.w});
}

std::shared_ptr<MTLTexture> MaskDrawer::brushTexture() const { return isSmoothBrush ? smoothBrush() : hardBrush(); }

void MaskDrawer::loadMask(const std::shared_ptr<UIImage>& mask) {
    auto texture = RenderingResources::makeTexture(mask);
    if (!texture || texture->width() != maskTexture->width() || texture->height() != maskTexture->height()) return;
    isMaskEmpty = false;
    copyTo(texture, maskTexture);
}

void MaskDrawer::beginStroke() { commandBuffer = DrawerPipeline::newCommandBuffer(); }

void MaskDrawer::endStroke() {
    if (commandBuffer) commandBuffer->commit();
    commandBuffer = nullptr;
}

void MaskDrawer::drawBrushStamp(OperationType mode, double x, double y, float size) {
    isMaskEmpty = false;
    const double w = double(maskTexture->width()), h = double(maskTexture->height());
    const simd_float4x4 matrix = RenderingResources::makeStampTransform(x, y, size, w, h).modelMatrix();
    const auto& pipeline = brushPipelineState();
    if (!pipeline || !commandBuffer) return;
    auto& resources = RenderingResources::shared();
    auto encoder = DrawerPipeline::beginPass(commandBuffer, maskTexture, MTLLoadAction::load);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(resources.standardVertexBuffer, 0, 0);
    encoder->setVertexBuffer(resources.standardTextureBuffer, 0, 1);
    encoder->setVertexBytes(&matrix, sizeof(matrix), 2);
    encoder->setFragmentTexture(brushTexture(), 0);
    const bool marks = mode == OperationType::draw || mode == OperationType::quick;
    const simd_float4& color = marks ? kMarkingColor : kKeepingColor;
    encoder->setFragmentBytes(&color, sizeof(color), 0);
    DrawerPipeline::drawQuad(*encoder);
}

void MaskDrawer::mergeMask(const std::shared_ptr<MTLTexture>& texture) {
    const auto& pipeline = mergePipelineState();
    if (!pipeline) return;
    auto buffer = DrawerPipeline::newCommandBuffer();
    // The merge reads each pixel of the mask before it writes the same pixel, so the mask
    // can be both the target and fragment texture 0.
    auto encoder = DrawerPipeline::beginPass(buffer, maskTexture, MTLLoadAction::dontCare);
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, {}, {});
    encoder->setFragmentTexture(maskTexture, 0);
    encoder->setFragmentTexture(texture, 1);
    DrawerPipeline::drawQuad(*encoder);
    buffer->commit();
}

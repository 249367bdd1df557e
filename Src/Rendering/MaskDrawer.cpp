/*
 * Paints into one mask texture that lives as long as the drawer. Stamps are encoded into the
 * command buffer opened by beginStroke and reach the GPU together at endStroke, while loading and
 * merging commit work of their own. Every path that changes the mask clears isMaskEmpty, and
 * nothing here sets it again, so erasing all marks does not make the mask count as empty.
 */
#include "Src/Rendering/MaskDrawer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

const simd_float4 kMarkingColor{1, 1, 1, 1};
// Alpha is 1 in both colours, so keeping paints opaque black over earlier marks instead of leaving
// them.
const simd_float4 kKeepingColor{0, 0, 0, 1};

// The drawer's own brush textures; a missing or unreadable picture leaves one absent.
std::shared_ptr<MTLTexture> loadBrush(const char* name) {
    const auto path = Bundle::main().pathForResource(name, "png");
    if (!path) return nullptr;
    return RenderingResources::makeTexture(UIImage::contentsOfFile(*path));
}

const std::shared_ptr<MTLTexture>& hardBrush() {
    // Loaded once and shared by all drawers; an absent brush stays absent for the rest of the run.
    static const auto texture = loadBrush("brush");
    return texture;
}

const std::shared_ptr<MTLTexture>& smoothBrush() {
    static const auto texture = loadBrush("brush_smooth");
    return texture;
}

}  // namespace

const std::shared_ptr<MTLRenderPipelineState>& MaskDrawer::brushPipelineState() {
    // Source-over blending lets the soft parts of a stamp mix with what the mask already holds.
    static const auto state = DrawerPipeline::makeRender("maskDrawerVertex", "maskDrawerFragment", DrawerBlending::sourceOver);
    return state;
}

const std::shared_ptr<MTLRenderPipelineState>& MaskDrawer::mergePipelineState() {
    // Blending is off because the fragment shader gets the old mask as a texture and combines the
    // two itself.
    static const auto state = DrawerPipeline::makeRender("mergeVertex", "mergeFragment", DrawerBlending::off);
    return state;
}

MaskDrawer::MaskDrawer(bool smooth, double width, double height)
    : maskTexture(RenderingResources::makeEmptyTexture(width, height)), isSmoothBrush(smooth) {
    // A new texture's contents are not defined, so the mask is given its keeping colour before
    // anything is blended onto it.
    clear(maskTexture, {kKeepingColor.x, kKeepingColor.y, kKeepingColor.z, kKeepingColor.w});
}

std::shared_ptr<MTLTexture> MaskDrawer::brushTexture() const { return isSmoothBrush ? smoothBrush() : hardBrush(); }

void MaskDrawer::loadMask(const std::shared_ptr<UIImage>& mask) {
    auto texture = RenderingResources::makeTexture(mask);
    // A blit does not scale, so only a picture of exactly the mask's size is taken.
    if (!texture || texture->width() != maskTexture->width() || texture->height() != maskTexture->height()) return;
    isMaskEmpty = false;
    copyTo(texture, maskTexture);
}

void MaskDrawer::beginStroke() { commandBuffer = DrawerPipeline::newCommandBuffer(); }

void MaskDrawer::endStroke() {
    if (commandBuffer) commandBuffer->commit();
    // Dropped after the commit because a committed buffer takes no more passes; stamps are ignored
    // until the next beginStroke.
    commandBuffer = nullptr;
}

void MaskDrawer::drawBrushStamp(OperationType mode, double x, double y, float size) {
    isMaskEmpty = false;
    const double w = double(maskTexture->width()), h = double(maskTexture->height());
    const simd_float4x4 matrix = RenderingResources::makeStampTransform(x, y, size, w, h).modelMatrix();
    const auto& pipeline = brushPipelineState();
    if (!pipeline || !commandBuffer) return;
    auto& resources = RenderingResources::shared();
    // Each stamp is a pass of its own; loading keeps the stamps before it.
    auto encoder = DrawerPipeline::beginPass(commandBuffer, maskTexture, MTLLoadAction::load);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(resources.standardVertexBuffer, 0, 0);
    encoder->setVertexBuffer(resources.standardTextureBuffer, 0, 1);
    encoder->setVertexBytes(&matrix, sizeof(matrix), 2);
    encoder->setFragmentTexture(brushTexture(), 0);
    // Any other mode paints the keeping colour, which takes marks away.
    const bool marks = mode == OperationType::draw || mode == OperationType::quick;
    const simd_float4& color = marks ? kMarkingColor : kKeepingColor;
    encoder->setFragmentBytes(&color, sizeof(color), 0);
    DrawerPipeline::drawQuad(*encoder);
}

void MaskDrawer::mergeMask(const std::shared_ptr<MTLTexture>& texture) {
    const auto& pipeline = mergePipelineState();
    if (!pipeline) return;
    isMaskEmpty = false;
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

void MaskDrawer::mergeMask(const CGImage& piece, const CGPoint& origin, const std::shared_ptr<MTLTexture>& staging) {
    const auto& pipeline = mergePipelineState();
    if (!pipeline || !staging) return;
    const long w = long(maskTexture->width()), h = long(maskTexture->height());
    // Clips the piece to the mask. A piece 30 wide at x = -10 on a mask 100 wide gives x0 = 0 and
    // x1 = 20, so 20 columns are merged.
    const long x0 = std::max(0L, long(origin.x)), y0 = std::max(0L, long(origin.y));
    const long x1 = std::min(w, long(origin.x) + piece.width()), y1 = std::min(h, long(origin.y) + piece.height());
    // Nothing is left after clipping, or staging does not match the mask's size, which the shared
    // pixel positions depend on.
    if (x0 >= x1 || y0 >= y1 || long(staging->width()) != w || long(staging->height()) != h) return;
    isMaskEmpty = false;
    // The piece's premultiplied R, G, B, A bytes as the texture's B, G, R, A.
    const std::size_t rowBytes = std::size_t(x1 - x0) * 4;
    std::vector<std::uint8_t> bgra(rowBytes * std::size_t(y1 - y0));
    for (long y = y0; y < y1; ++y) {
        // Skips the rows and columns that were clipped off: with origin x = -10 and x0 = 0,
        // reading starts 40 bytes into the row.
        const std::uint8_t* from = piece.row(int(y - long(origin.y))) + (x0 - long(origin.x)) * 4;
        std::uint8_t* to = bgra.data() + std::size_t(y - y0) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 4)
            to[i] = from[i + 2], to[i + 1] = from[i + 1], to[i + 2] = from[i], to[i + 3] = from[i + 3];
    }
    staging->replace(MTLRegionMake2D(std::size_t(x0), std::size_t(y0), std::size_t(x1 - x0), std::size_t(y1 - y0)), 0,
                     bgra.data(), rowBytes);
    // A quad over just that part: the merge shader runs nowhere else.
    const float left = float(2.0 * x0 / w - 1), right = float(2.0 * x1 / w - 1);
    // Clip space runs from -1 to 1 with y pointing up, so y is flipped. On a 200 x 200 mask, x0 =
    // 50 gives left = -0.5 and y0 = 50 gives top = 0.5.
    const float top = float(1 - 2.0 * y0 / h), bottom = float(1 - 2.0 * y1 / h);
    auto buffer = DrawerPipeline::newCommandBuffer();
    // The quad covers only part of the mask, so the rest has to be loaded to survive the pass.
    auto encoder = DrawerPipeline::beginPass(buffer, maskTexture, MTLLoadAction::load);
    encoder->setRenderPipelineState(pipeline);
    // Corners go bottom left, bottom right, top left, top right. The texture coordinates stay at
    // their default.
    DrawerPipeline::bindQuad(*encoder, {left, bottom, right, bottom, left, top, right, top}, {});
    encoder->setFragmentTexture(maskTexture, 0);
    encoder->setFragmentTexture(staging, 1);
    DrawerPipeline::drawQuad(*encoder);
    buffer->commit();
}

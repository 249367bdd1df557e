/*
 * Holds the rendering side of the erase canvas: set-up, redisplay and export. The picture and the
 * mask are combined into finalTexture, and finalViewTexture then receives either that cut-out or
 * the tinted picture, depending on the tool. setupCanvas must run before anything can be shown;
 * until then the refresh methods return without drawing. Full refreshes serve set-up and tool
 * changes, region refreshes serve brush strokes.
 */
#include "Src/BackgroundErase/MTKEraseView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/ImageMaskingDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/OverlayDrawer.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
const std::vector<float> kTint{1, 0, 0, 0.5f};

bool samePixelSize(const std::shared_ptr<MTLTexture>& a, const std::shared_ptr<MTLTexture>& b) {
    return a->width() == b->width() && a->height() == b->height();
}
}  // namespace

MTKEraseView::MTKEraseView(const CGRect& frame, std::shared_ptr<MTLDevice> device)
    : MTKPaintingView(frame, std::move(device), "MTKEraseView") {}

// The mode is stored first because the refresh reads it. Set before the textures exist, it is
// simply picked up by the refresh that ends setupCanvas.
void MTKEraseView::setDrawingMode(std::optional<OperationType> mode) {
    drawingMode_ = mode;
    refreshViewTexture();
}

UIImageRef MTKEraseView::maskAtPictureSize() const {
    if (!maskImage) return nullptr;
    const CGSize size = image->size();
    const auto* bitmap = maskImage->cgImage().get();
    // Compares bitmap pixels with the picture's size: for a 3000 by 2000 picture, a 1500 by 1000
    // mask is redrawn to 3000 by 2000, while a matching one is passed on untouched.
    if (bitmap && bitmap->width() == static_cast<int>(size.width) && bitmap->height() == static_cast<int>(size.height))
        return maskImage;
    // A mask of another size would be refused, and Done would then hand back an empty one.
    return redrawnAtSize(*maskImage, size);
}

void MTKEraseView::setupCanvas() {
    if (!image) fatalError("MTKEraseView: set-up without a picture");
    const CGSize size = image->size();
    imageTexture = RenderingResources::makeTexture(image);
    required(imageTexture, "picture texture");
    finalTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    finalViewTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    maskDrawer = std::make_shared<MaskDrawer>(true, size.width, size.height);
    overlayDrawer = std::make_shared<OverlayDrawer>(kTint);
    basicDrawer = std::make_shared<BasicDrawer>();
    // The mask has to be loaded before the masking pass below, since the first cut-out is made
    // from the mask texture.
    if (auto mask = maskAtPictureSize()) maskDrawer->loadMask(mask);
    imageMaskingDrawer = std::make_shared<ImageMaskingDrawer>();
    imageMaskingDrawer->draw(imageTexture, maskDrawer->getMaskTexture(), finalTexture);
    refreshViewTexture();
}

void MTKEraseView::updateViewMetrics() { recordViewSize(); }

void MTKEraseView::refreshViewTexture() {
    if (!imageTexture || !finalViewTexture || !maskDrawer || !overlayDrawer) return;
    // Only the draw tool shows the cut-out; restoring, or having no tool set, shows the picture
    // with the mask as overlay.
    if (drawingMode_ == OperationType::draw) {
        // One texel per pixel at full opacity: a copy is what the quad draw gives.
        if (samePixelSize(finalTexture, finalViewTexture))
            copyTo(finalTexture, finalViewTexture);
        else
            required(basicDrawer, "basic drawer").draw(finalTexture, finalViewTexture, nullptr, {}, {}, nullptr, 1);
    } else {
        overlayDrawer->drawToTexture(imageTexture, maskDrawer->getMaskTexture(), finalViewTexture);
    }
    markPresentWhole();
}

void MTKEraseView::refreshViewTexture(const TextureRegion& region) {
    if (!imageTexture || !finalViewTexture || !maskDrawer || !overlayDrawer) return;
    // A segment that lies wholly outside the picture gives an empty region, and there is nothing
    // to redo.
    if (region.width == 0 || region.height == 0) return;
    if (drawingMode_ != OperationType::draw) {
        // The overlay is built from the picture and the mask, so this branch does not read the
        // cut-out.
        overlayDrawer->drawToTexture(imageTexture, maskDrawer->getMaskTexture(), finalViewTexture, region);
    } else if (samePixelSize(finalTexture, finalViewTexture)) {
        std::shared_ptr<MTLCommandBuffer> commandBuffer = resources.commandQueue->makeCommandBuffer();
        std::shared_ptr<MTLBlitCommandEncoder> blit = commandBuffer->makeBlitCommandEncoder();
        // The same origin serves source and target, which holds only while both textures have
        // equal pixel sizes; otherwise the whole view is redrawn instead.
        const MTLOrigin origin{region.x, region.y, 0};
        blit->copy(finalTexture, origin, MTLSize{region.width, region.height, 1}, finalViewTexture, origin);
        blit->endEncoding();
        commandBuffer->commit();
    } else {
        return refreshViewTexture();
    }
    markPresent(CGRect(region.x, region.y, region.width, region.height));
}

// For size 20 from (50, 50) to (60, 50) in a 1000 by 800 picture, reach is 11, the edges are 39,
// 39, 71 and 61, and the result is x 39, y 39, width 32, height 22.
TextureRegion MTKEraseView::segmentRegion(const CGPoint& from, const CGPoint& to, float size) const {
    if (!imageTexture) return {};
    // Half the stamp each side, and a pixel for the brush's bilinear edge.
    const double reach = size / 2.0 + 1;
    const double width = static_cast<double>(imageTexture->width());
    const double height = static_cast<double>(imageTexture->height());
    // Rounding goes outwards so that partly covered pixels count. Clamping keeps the later
    // unsigned casts in range and collapses a segment beyond an edge to zero width or height.
    const double left = std::clamp(std::floor(std::min(from.x, to.x) - reach), 0.0, width);
    const double top = std::clamp(std::floor(std::min(from.y, to.y) - reach), 0.0, height);
    const double right = std::clamp(std::ceil(std::max(from.x, to.x) + reach), 0.0, width);
    const double bottom = std::clamp(std::ceil(std::max(from.y, to.y) + reach), 0.0, height);
    return {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right - left),
            static_cast<std::uint32_t>(bottom - top)};
}

std::pair<UIImageRef, UIImageRef> MTKEraseView::exportImageAndMask() {
    required(finalTexture, "cut-out texture");
    required(maskDrawer, "mask drawer");
    // The view is paused and pending GPU work flushed before reading, so both images include the
    // last stroke and belong to the same state. The view is running again on return, even if a
    // read gave null.
    isPaused = true;
    RenderingResources::flush();
    UIImageRef cutout = toUIImage(finalTexture);
    UIImageRef mask = toUIImage(maskDrawer->getMaskTexture());
    isPaused = false;
    return {cutout, mask};
}

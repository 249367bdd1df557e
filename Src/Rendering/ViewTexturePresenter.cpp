/*
 * Merges the areas changed between frames into one bounding box and copies that box into the
 * drawable at presentation. Presenting clears the record, so each frame starts with nothing noted.
 */
#include "Src/Rendering/ViewTexturePresenter.h"

#include "Src/Rendering/MTLTextureExtensions.h"

void ViewTexturePresenter::changed(const CGRect& area) {
    if (area.isNull() || area.isEmpty()) return;
    // One box covers distant changes too: (0, 0, 10, 10) and (90, 90, 10, 10) become (0, 0, 100,
    // 100), with all between them copied.
    box_ = box_.isNull() ? area : box_.unionWith(area);
}

void ViewTexturePresenter::present(const std::shared_ptr<MTLTexture>& view,
                                   const std::shared_ptr<CAMetalDrawable>& drawable, const CAMetalLayer& layer,
                                   MTLCommandQueue& queue) {
    const std::shared_ptr<MTLTexture>& target = drawable->texture();
    const CGRect all{0, 0, static_cast<CGFloat>(view->width()), static_cast<CGFloat>(view->height())};
    const CGImageRef& shown = layer.contents();
    // A frame with no change noted also counts as whole.
    const bool whole = whole_ || box_.isNull() || !shown || std::size_t(shown->width()) != target->width() ||
                       std::size_t(shown->height()) != target->height();
    // Rounding goes outward, so 1.5 to 3.2 becomes 1 to 4. The clipping keeps negative coordinates
    // out of the unsigned region.
    const CGRect box = whole ? all : box_.integral().intersection(all);
    box_ = CGRect::null();
    whole_ = false;
    std::shared_ptr<MTLCommandBuffer> commandBuffer = queue.makeCommandBuffer();
    MTLRegion region = MTLRegionMake2D(0, 0, 0, 0);
    if (!box.isNull() && !box.isEmpty()) {
        region = MTLRegionMake2D(std::size_t(box.minX()), std::size_t(box.minY()), std::size_t(box.width()),
                                 std::size_t(box.height()));
        copyTo(view, target, region, commandBuffer);
    }
    drawable->setChangedRegion(region);
    commandBuffer->present(drawable);
    commandBuffer->commit();
}

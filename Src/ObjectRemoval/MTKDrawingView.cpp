/*
 * Keeps the picture, the mask and the tinted view in step, and passes picture and mask in and out.
 * A new picture goes through loadPicture into imageTexture; the overlay drawer then combines it
 * with the mask drawer's texture into finalViewTexture. Both refreshOverlay forms end in
 * viewTextureChanged, which marks the area for presenting and adds it to the area where the
 * temporary texture lags. image must be set before setupCanvas, and setupCanvas must run before
 * pictures are replaced or exported. Exports reuse the last picture read-back while it still
 * holds, and read into images that prepareExport allocated ahead.
 */
#include "Src/ObjectRemoval/MTKDrawingView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/MetalKit/CAMetalLayer.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/ObjectRemoval/LassoView.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/CloneStampDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/OverlayDrawer.h"
#include "Src/Rendering/RenderingResources.h"
#include "Src/Rendering/RestoreDrawer.h"
#include "Src/Rendering/TextureRegion.h"

namespace {
const std::vector<float> kTint{1, 0, 0, 0.5f};
}  // namespace

MTKDrawingView::MTKDrawingView(const CGRect& frame, std::shared_ptr<MTLDevice> device)
    : MTKPaintingView(frame, std::move(device), "MTKDrawingView") {
    setClipsToBounds(true);
}

std::shared_ptr<MTLTexture> MTKDrawingView::originalTexture() {
    // Made from image, which replaceImage and restoreImageAndMask leave alone, and kept until the
    // next tool change.
    if (!_originalTexture) _originalTexture = RenderingResources::makeTexture(image);
    return _originalTexture;
}

// Clone stamp, quick and restore start with an empty mask; the other modes, and no mode at all,
// keep the marks. Setting the current mode again returns early, so it clears nothing and leaves
// the marker where it is. Clone stamp also needs the model that setupCanvas makes.
void MTKDrawingView::setDrawingMode(std::optional<OperationType> mode) {
    const std::optional<OperationType> old = drawingMode_;
    if (old == mode) return;
    drawingMode_ = mode;
    if (mode == OperationType::cloneStamp || mode == OperationType::quick || mode == OperationType::restore)
        clearMask();
    showCloneStampReference(mode == OperationType::cloneStamp);
    _originalTexture = nullptr;
}

void MTKDrawingView::clearMask() {
    maskDrawer = makeMaskDrawer();
    // Before the first layout there is nothing to tint yet.
    if (overlayDrawer && imageTexture && finalViewTexture) refreshOverlay();
}

std::shared_ptr<MaskDrawer> MTKDrawingView::makeMaskDrawer() const {
    if (!image) fatalError("MTKDrawingView: no picture to size the mask");
    // The mask takes its size from image, as the view texture does in setupCanvas, so a mark has
    // the same coordinates in both.
    const CGSize size = image->size();
    return std::make_shared<MaskDrawer>(false, size.width, size.height);
}

void MTKDrawingView::refreshOverlay() {
    required(imageTexture, "picture texture");
    required(finalViewTexture, "view texture");
    required(overlayDrawer, "overlay drawer")
        .drawToTexture(imageTexture, required(maskDrawer, "mask drawer").getMaskTexture(), finalViewTexture);
    viewTextureChanged(wholeTexture());
}

void MTKDrawingView::refreshOverlay(const CGRect& box) {
    required(imageTexture, "picture texture");
    // Rounds outwards to whole pixels, then clips, so the unsigned casts below never see a
    // negative value. On a 100 by 100 texture, a box of (10.4, -3, 20, 10) becomes (10, 0, 21, 7).
    const CGRect area = box.integral().intersection(wholeTexture());
    if (area.isEmpty()) return;
    const TextureRegion region{static_cast<std::uint32_t>(area.minX()), static_cast<std::uint32_t>(area.minY()),
                               static_cast<std::uint32_t>(area.width()), static_cast<std::uint32_t>(area.height())};
    required(overlayDrawer, "overlay drawer")
        .drawToTexture(imageTexture, required(maskDrawer, "mask drawer").getMaskTexture(), finalViewTexture, region);
    viewTextureChanged(area);
}

CGRect MTKDrawingView::wholeTexture() const {
    const MTLTexture& view = required(finalViewTexture, "view texture");
    return {0, 0, static_cast<CGFloat>(view.width()), static_cast<CGFloat>(view.height())};
}

void MTKDrawingView::viewTextureChanged(const CGRect& box) {
    const CGRect area = box.integral().intersection(wholeTexture());
    if (area.isEmpty()) return;
    markPresent(area);
    // One bounding box covers all changes since the last sync: (0, 0, 10, 10) and (20, 20, 5, 5)
    // give (0, 0, 25, 25). It may take in unchanged pixels but never misses a changed one.
    temporaryStale_ = temporaryStale_.isNull() ? area : temporaryStale_.unionWith(area);
}

void MTKDrawingView::setupCanvas() {
    if (!image) fatalError("MTKDrawingView: set-up without a picture");
    const CGSize size = image->size();
    cloneStampModel = std::make_shared<CloneStampModel>();
    loadPicture(image);
    finalViewTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    lassoTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    temporaryTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    clear(lassoTexture, {1, 1, 1, 1});
    lassoView = std::make_shared<LassoView>(CGRect{0, 0, size.width, size.height});
    addSubview(lassoView);
    maskDrawer = makeMaskDrawer();
    cloneStampDrawer = std::make_shared<CloneStampDrawer>();
    overlayDrawer = std::make_shared<OverlayDrawer>(kTint);
    basicDrawer = std::make_shared<BasicDrawer>();
    restoreDrawer = std::make_shared<RestoreDrawer>();
    // Needs the textures, mask drawer and overlay drawer made above. It also marks the whole
    // temporary texture as lagging, which matters because nothing has been copied into that
    // texture yet.
    refreshOverlay();
    prepareExport();
}

void MTKDrawingView::setLassoBorderWidth(float borderWidth) {
    if (lassoView) lassoView->setBorderLineWidth(borderWidth);
}

float MTKDrawingView::lassoBorderWidth() {
    return static_cast<float>(required(lassoView, "lasso view").lassoBorderLineWidth);
}

void MTKDrawingView::loadPicture(const UIImageRef& picture) {
    imageTexture = RenderingResources::makeTexture(picture);
    required(imageTexture, "picture texture");
    // A picture copied verbatim needs no read-back: the lifted finger would otherwise pay it.
    exportedPicture_ = nullptr;
    if (!RenderingResources::makesTextureVerbatim(*picture)) return;
    // Wraps the same CGImage at scale 1, upright. The source texture is noted beside it so that an
    // export can tell whether the read-back belongs to the current picture.
    exportedPicture_ = UIImage::create(picture->cgImage(), 1, UIImageOrientation::up);
    exportedPictureSource_ = imageTexture;
}

// The marks are dropped with the old picture. The new mask is sized from image and the view
// texture is kept, so the picture must have the size of image.
void MTKDrawingView::replaceImage(const UIImageRef& picture) {
    loadPicture(picture);
    maskDrawer = makeMaskDrawer();
    refreshOverlay();
    prepareExport();
}

void MTKDrawingView::restoreImageAndMask(const UIImageRef& picture, const UIImageRef& mask) {
    loadPicture(picture);
    // Clone stamp and restore copy the view into the picture at every stroke end: marks tinted
    // on the view would become part of the picture, so these tools keep the mask empty.
    if (drawingMode_ == OperationType::cloneStamp || drawingMode_ == OperationType::restore)
        maskDrawer = makeMaskDrawer();
    else
        required(maskDrawer, "mask drawer").loadMask(mask);
    refreshOverlay();
    prepareExport();
}

std::pair<UIImageRef, UIImageRef> MTKDrawingView::exportImageAndMask() {
    const std::shared_ptr<MTLTexture> picture = imageTexture;
    required(picture, "picture texture");
    required(maskDrawer, "mask drawer");
    isPaused = true;
    // Strokes already submitted must finish on the GPU before the textures are read, or the export
    // would lack them.
    RenderingResources::flush();
    // Mask strokes leave the picture alone: its last read-back is still what it holds.
    if (!exportedPicture_ || exportedPictureSource_ != picture) {
        // The pointer test above notices only a replaced texture. Code that paints into the same
        // texture has to drop exportedPicture_ itself, or the export returns the picture from
        // before the stroke.
        exportedPicture_ = readBack(picture, sparePicture_);
        exportedPictureSource_ = picture;
    }
    UIImageRef exportedMask = readBack(maskDrawer->getMaskTexture(), spareMask_);
    isPaused = false;
    return {exportedPicture_, exportedMask};
}

// Runs after a picture is loaded, since the spares must match the sizes of the current textures.
// Before set-up there is no mask drawer or picture texture, and the call does nothing.
void MTKDrawingView::prepareExport() {
    if (!maskDrawer || !imageTexture) return;
    prepareSpare(spareMask_, *maskDrawer->getMaskTexture());
    // Only these two paint into the picture, which the next export then reads back too.
    if (drawingMode_ == OperationType::cloneStamp || drawingMode_ == OperationType::restore)
        prepareSpare(sparePicture_, *imageTexture);
}

void MTKDrawingView::prepareSpare(std::shared_ptr<CGImage>& spare, const MTLTexture& texture) {
    if (spare && std::size_t(spare->width()) == texture.width() && std::size_t(spare->height()) == texture.height())
        return;
    spare = CGImage::createUnfilled(int(texture.width()), int(texture.height()));
    // Reading the texture into it writes every page, on the pool's threads.
    if (spare && !CGImageReadMetalTexture(texture, *spare)) spare = nullptr;
}

UIImageRef MTKDrawingView::readBack(const std::shared_ptr<MTLTexture>& texture, std::shared_ptr<CGImage>& spare) {
    // A missing spare costs only time: the texture is then converted into a new image instead.
    if (!spare || !CGImageReadMetalTexture(*texture, *spare)) return toUIImage(texture, false);
    // Handed out: the picture is never written again.
    return UIImage::create(std::move(spare), 1, UIImageOrientation::up);
}

// Before set-up there is no mask drawer and the answer is false, not true.
bool MTKDrawingView::hasNoMarks() const { return maskDrawer && maskDrawer->isMaskEmpty; }

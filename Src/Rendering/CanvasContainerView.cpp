/*
 * Shows a content view of canvasSize inside a scroll view, scaled to fit and centred by insets.
 * The size has to be set before the first layout, which builds both views. Each layout fits the
 * canvas again, so it also resets the user's zoom, while zooming itself only recentres.
 */
#include "Src/Rendering/CanvasContainerView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImage.h"

namespace {
constexpr CGFloat kMaximumZoom = 6.0;
}

void CanvasContainerView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!isUIInitialized) {
        isUIInitialized = true;
        setupUI();
    }
    if (!scrollView) fatalError("CanvasContainerView: laid out without a scroll view");
    updateZoomScales(scrollView->bounds().size);
    centerContent();
}

void CanvasContainerView::setupUI() {
    // A container without a picture size has nothing to build a content view for.
    if (!canvasSize) fatalError("CanvasContainerView: canvasSize must be set before the first layout");
    // The list is copied first, since removing a child changes the view's own list.
    const auto children = subviews();
    for (const auto& child : children) child->removeFromSuperview();
    scrollView = std::make_shared<UIScrollView>(bounds());
    scrollView->showsVerticalScrollIndicator = false;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->setDelegate(std::static_pointer_cast<CanvasContainerView>(shared()));
    addSubview(scrollView);
    containerView = std::make_shared<UIView>(CGRect(0, 0, canvasSize->width, canvasSize->height));
    scrollView->addSubview(containerView);
}

void CanvasContainerView::updateZoomScales(const CGSize& size) {
    if (!canvasSize || !scrollView) fatalError("CanvasContainerView: zoom without a canvas");
    // The smaller ratio makes the whole canvas fit: 2000 by 1000 in a view of 400 by 600 gives the
    // smaller of 0.2 and 0.6, so it shows at 400 by 200.
    const CGFloat fit = std::min(size.width / canvasSize->width, size.height / canvasSize->height);
    scrollView->minimumZoomScale = fit;
    scrollView->maximumZoomScale = kMaximumZoom;
    scrollView->setZoomScale(fit);
}

void CanvasContainerView::centerContent() {
    if (!scrollView || !containerView) return;
    const CGRect f = containerView->frame();
    const CGRect b = scrollView->bounds();
    // The container's frame already includes the zoom. In the same example the width leaves 0 and
    // the height 400, so 200 goes above and 200 below; a side larger than the view gets no inset.
    const CGFloat h = b.size.width < f.size.width ? 0 : b.size.width - f.size.width;
    const CGFloat v = b.size.height < f.size.height ? 0 : b.size.height - f.size.height;
    scrollView->setContentInset(UIEdgeInsets{v / 2, h / 2, v / 2, h / 2});
}

UIImageRef CanvasContainerView::compareImage() {
    auto image = UIImage::named("AppIcon");
    if (!image) fatalError("Missing picture AppIcon");
    return image;
}

void CanvasContainerView::showCompareImage(bool show) {
    setUserInteractionEnabled(!show);
    // The view is created on the first call, even one that hides it, and reused afterwards. The
    // container owns it and this class holds it weakly; as a child of the container it zooms with
    // the canvas.
    auto imageView = compareImageView.lock();
    if (!imageView && containerView) {
        imageView = std::make_shared<UIImageView>(containerView->bounds());
        compareImageView = imageView;
        containerView->addSubview(imageView);
        imageView->setImage(compareImage());
    }
    if (imageView) imageView->setHidden(!show);
}

std::shared_ptr<UIView> CanvasContainerView::viewForZooming(UIScrollView&) { return containerView; }

// Zooming changes the container's frame, so the insets have to be worked out again.
void CanvasContainerView::scrollViewDidZoom(UIScrollView&) { centerContent(); }

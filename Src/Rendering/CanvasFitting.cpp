/*
 * Fits a whole canvas into a scroll view and holds it there, centred. The caller tests its sizes
 * with canFitCanvas, builds the scroll view with makeFixedScrollView, then calls fitZoomScale and,
 * after it, centerCanvas, because centring reads the frame that the zoom has scaled. The gestures
 * go on the panel rather than the canvas, so touches beside the canvas count too.
 */
#include "Src/Rendering/CanvasFitting.h"

#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"
#include "Platform/UIKit/UIRotationGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace {
// Infinity passes the second test and NaN fails both, so isfinite is what stops an unbounded side.
bool usable(CGFloat side) { return std::isfinite(side) && side > 0; }
}  // namespace

bool canFitCanvas(CGSize panel, CGSize canvas) {
    return usable(panel.width) && usable(panel.height) && usable(canvas.width) && usable(canvas.height);
}

void fitZoomScale(UIScrollView& scrollView, CGSize size, CGSize canvas) {
    // The smaller ratio keeps the whole canvas in view: a 1000 x 500 canvas in a 400 x 300 panel
    // gives min(0.4, 0.6) = 0.4 and shows at 400 x 200.
    const CGFloat scale = std::min(size.width / canvas.width, size.height / canvas.height);
    scrollView.minimumZoomScale = scale;
    scrollView.maximumZoomScale = scale;
    scrollView.setZoomScale(scale, false);
}

void centerCanvas(UIScrollView& scrollView, const UIView& canvas) {
    // The frame includes the zoom, the bounds would not. 400 x 200 in 400 x 300 leaves dx 0 and dy
    // 100: insets of 50 above and below, offset (0, -50).
    const CGSize shown = canvas.frame().size;
    const CGSize room = scrollView.bounds().size;
    const CGFloat dx = shown.width > room.width ? 0 : room.width - shown.width;
    const CGFloat dy = shown.height > room.height ? 0 : room.height - shown.height;
    scrollView.setContentInset(UIEdgeInsets{dy / 2, dx / 2, dy / 2, dx / 2});
    // Nothing scrolls the fixed canvas into the inset area: it starts there.
    scrollView.setContentOffset(CGPoint{-dx / 2, -dy / 2});
}

std::shared_ptr<UIScrollView> makeFixedScrollView(const CGRect& frame) {
    auto scrollView = std::make_shared<UIScrollView>(frame);
    scrollView->showsVerticalScrollIndicator = false;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->panGestureRecognizer()->setEnabled(false);
    // UIKit gives no pinch recogniser while a scroll view cannot zoom, hence the test.
    if (auto pinch = scrollView->pinchGestureRecognizer()) pinch->setEnabled(false);
    scrollView->setClipsToBounds(false);
    return scrollView;
}

void attachCanvasGestures(UIView& panel, const std::shared_ptr<UIGestureRecognizerDelegate>& delegate,
                          const CanvasGestureHandlers& handlers) {
    // Each closure keeps its own copy of the handlers, so the caller may pass a temporary.
    auto pan = std::make_shared<UIPanGestureRecognizer>(
        [handlers](UIGestureRecognizer& gesture) { handlers.pan(static_cast<UIPanGestureRecognizer&>(gesture)); });
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    auto pinch = std::make_shared<UIPinchGestureRecognizer>(
        [handlers](UIGestureRecognizer& gesture) { handlers.pinch(static_cast<UIPinchGestureRecognizer&>(gesture)); });
    auto rotation = std::make_shared<UIRotationGestureRecognizer>(
        [handlers](UIGestureRecognizer& gesture) { handlers.rotate(static_cast<UIRotationGestureRecognizer&>(gesture)); });
    for (const std::shared_ptr<UIGestureRecognizer>& recognizer :
         std::initializer_list<std::shared_ptr<UIGestureRecognizer>>{pan, pinch, rotation}) {
        recognizer->delegate = delegate;
        panel.addGestureRecognizer(recognizer);
    }
}

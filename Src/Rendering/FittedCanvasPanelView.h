#pragma once
// The canvas area of the cut-out editors: once it has the photo and a size, a
// canvas fitted and centred in a fixed scroll view, holding the editor's own view; one-finger
// pans, pinches and rotations anywhere on the panel go to that view. Each editor says how big
// its canvas is and how its view is made.

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Rendering/CanvasFitting.h"

#include <memory>

template <typename EditingView>
class FittedCanvasPanelView : public UIView, public UIScrollViewDelegate, public UIGestureRecognizerDelegate {
public:
    explicit FittedCanvasPanelView(const CGRect& frame) : UIView(frame) {}

    bool isInitialized = false;
    std::shared_ptr<UIView> canvasView;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<EditingView> editingView;
    UIImageRef currentImage;

    virtual bool setupCanvasPanel() {
        if (!currentImage || !canFitCanvas(bounds().size, currentImage->size())) return false;
        setupCanvasView();
        setupEditingView();
        setupScrollView();
        setupGestures();
        fitZoomScale(scrollView->bounds().size);
        centerCanvas();
        return true;
    }

    virtual void setupCanvasView() {
        canvasView = std::make_shared<UIView>(CGRect{{0, 0}, canvasSizeFor(*currentImage)});
    }

    virtual void setupScrollView() {
        if (!canvasView) fatalError("FittedCanvasPanelView: no canvas for the scroll view");
        scrollView = makeFixedScrollView(bounds());
        scrollView->setDelegate(self());
        addSubview(scrollView);
        scrollView->addSubview(canvasView);
    }

    virtual void setupGestures() {
        std::weak_ptr<FittedCanvasPanelView> weak = self();
        const auto view = [weak]() -> EditingView* {
            auto panel = weak.lock();
            return panel ? panel->editingView.get() : nullptr;
        };
        attachCanvasGestures(*this, self(),
                             {[view](UIPanGestureRecognizer& gesture) { if (auto v = view()) v->handlePan(gesture); },
                              [view](UIPinchGestureRecognizer& gesture) {
                                  if (auto v = view()) v->handlePinch(gesture);
                              },
                              [view](UIRotationGestureRecognizer& gesture) {
                                  if (auto v = view()) v->handleRotate(gesture);
                              }});
    }

    void fitZoomScale(CGSize size) { ::fitZoomScale(*scrollView, size, canvasView->bounds().size); }

    void centerCanvas() {
        if (scrollView && canvasView) ::centerCanvas(*scrollView, *canvasView);
    }

    // Set up once, on the first layout that has both the photo and a usable size.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        if (isInitialized) return;
        isInitialized = setupCanvasPanel();
        canvasSetupAttempted();
    }

    std::shared_ptr<UIView> viewForZooming(UIScrollView&) override { return canvasView; }
    void scrollViewDidZoom(UIScrollView&) override { centerCanvas(); }
    bool gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) override { return true; }

protected:
    virtual CGSize canvasSizeFor(const UIImage& photo) const = 0;
    // Makes editingView inside canvasView.
    virtual void setupEditingView() = 0;
    virtual void canvasSetupAttempted() {}

private:
    std::shared_ptr<FittedCanvasPanelView> self() { return std::static_pointer_cast<FittedCanvasPanelView>(shared()); }
};

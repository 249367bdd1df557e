#pragma once
// A view backed by a Metal layer on the shared device: it draws once after its first layout
// and then hands out drawables for the redraws its subclasses trigger.

#include <memory>

#include "Platform/MetalKit/CAMetalLayer.h"
#include "Platform/UIKit/UIView.h"

class BasicRenderingCanvas : public UIView {
public:
    explicit BasicRenderingCanvas(const CGRect& frame);

    std::shared_ptr<CAMetalLayer> drawingLayer;
    bool isInitialized = false;

    virtual void setupLayer();
    // The draw hook; empty here.
    virtual void draw() {}
    // Null before the first layout and whenever the layer has no drawable to give.
    virtual std::shared_ptr<CAMetalDrawable> nextDrawable();

    void layoutSubviews() override;

private:
    void configureLayer();
};

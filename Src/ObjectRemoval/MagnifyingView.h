#pragma once
// The loupe: a small Metal-backed view showing the canvas around the touch, enlarged.

#include <memory>
#include <vector>

#include "Platform/Metal/MTLTexture.h"
#include "Platform/MetalKit/CAMetalLayer.h"
#include "Platform/UIKit/UIView.h"

class BasicDrawer;
class RenderingResources;

class MagnifyingView : public UIView {
public:
    explicit MagnifyingView(const CGRect& frame);
    ~MagnifyingView() override;

    std::shared_ptr<BasicDrawer> basicDrawer;
    std::vector<float> textureCoordinate;
    std::vector<float> vertexCoordinate;
    std::shared_ptr<CAMetalLayer> metalLayer;
    RenderingResources& resources;

    virtual void setupMetalLayer();
    virtual void setupDrawer();
    void layoutSubviews() override;

    // Draws the square of 2.84 x size picture pixels centred on (x, y) into the loupe.
    void drawMagnified(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                       float heightScale, float size);
};

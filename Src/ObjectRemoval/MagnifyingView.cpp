/*
 * Shows an enlarged piece of a texture in a small rounded view. The constructor sets up the Metal
 * layer and the drawer once, and each drawMagnified call then works out texture coordinates around
 * a point and draws them over the whole view.
 */
#include "Src/ObjectRemoval/MagnifyingView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/RenderingResources.h"

MagnifyingView::MagnifyingView(const CGRect& frame)
    : UIView(frame, std::make_shared<CAMetalLayer>()), resources(RenderingResources::shared()) {
    setupMetalLayer();
    setupDrawer();
}

MagnifyingView::~MagnifyingView() { Log::print("MagnifyingView:: Deallocate"); }

void MagnifyingView::setupMetalLayer() {
    // The cast holds because the constructor hands the base class a CAMetalLayer.
    metalLayer = std::static_pointer_cast<CAMetalLayer>(layer());
    metalLayer->device = resources.device;
    metalLayer->pixelFormat = MTLPixelFormat::bgra8Unorm;
    metalLayer->framebufferOnly = false;
    setContentScaleFactor(1);
}

void MagnifyingView::setupDrawer() { basicDrawer = std::make_shared<BasicDrawer>(); }

void MagnifyingView::layoutSubviews() {
    UIView::layoutSubviews();
    layer()->setBorderWidth(1);
    if (UIColorRef border = UIColor::named("#BFBFBF")) layer()->setBorderColor(border->cgColor());
    roundCorners(*this, 13);
}

void MagnifyingView::drawMagnified(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                                   float heightScale, float size) {
    // The scales turn pixels into texture coordinates. With widthScale 0.001, x 500 and size 50, u
    // is 0.5 and du 0.071, so 0.429 to 0.571 is shown, 142 pixels wide.
    const double u = static_cast<double>(widthScale) * x;
    const double v = static_cast<double>(heightScale) * y;
    const double du = static_cast<double>(widthScale) * size * 1.42;
    const double dv = static_cast<double>(heightScale) * size * 1.42;
    vertexCoordinate = {-1, -1, 1, -1, -1, 1, 1, 1};
    // The bottom vertices take the larger v, because clip space points up and texture rows run
    // down.
    textureCoordinate = {float(u - du), float(v + dv), float(u + du), float(v + dv),
                         float(u - du), float(v - dv), float(u + du), float(v - dv)};
    std::shared_ptr<CAMetalDrawable> drawable = metalLayer->nextDrawable();
    // Without a free drawable this update is skipped.
    if (!drawable) return;
    if (basicDrawer)
        basicDrawer->draw(texture, drawable->texture(), drawable, vertexCoordinate, textureCoordinate, nullptr, 1);
}

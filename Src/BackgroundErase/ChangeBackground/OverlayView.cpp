// The cut-out layer and its nib: the picture fitted into the view, over an empty container.

#include "Src/BackgroundErase/ChangeBackground/OverlayView.h"

#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/Outlet.h"

namespace {

// The owner is the OverlayView being loaded, and its weak outlets are filled here. With any other
// owner the views are still built, but no outlet is set.
std::vector<std::shared_ptr<UIView>> makeOverlayContent(UIResponder* owner) {
    auto* overlay = dynamic_cast<OverlayView*>(owner);
    auto content = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
    auto flexible = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->autoresizingMask = flexible;
    auto container = std::make_shared<UIView>(content->bounds());
    container->autoresizingMask = flexible;
    auto picture = std::make_shared<UIImageView>(content->bounds());
    picture->setContentMode(UIViewContentMode::scaleAspectFit);
    picture->autoresizingMask = flexible;
    auto expand = std::make_shared<UIImageView>(CGRect{{0, 0}, {0, 0}});
    expand->setHidden(true);
    content->addSubview(container);
    content->addSubview(picture);
    content->addSubview(expand);
    if (overlay) {
        overlay->containerView = container;
        overlay->imageView = picture;
        overlay->expandView = expand;
    }
    return {content};
}

const bool kOverlayNib = (UINib::registerNib("OverlayView", makeOverlayContent), true);

}  // namespace

// Because loading happens during construction, the virtual setupViews call reaches this class's
// empty version and not a subclass's override.
OverlayView::OverlayView(const CGRect& frame) : UIView(frame) { loadViewFromNib(); }

// Keeps the picture and shows it. Assigning the image field directly would leave the view showing
// the old one.
void OverlayView::setImage(const UIImageRef& picture) {
    image = picture;
    requireOutlet(imageView, "OverlayView", "imageView")->setImage(picture);
}

void OverlayView::loadViewFromNib() {
    auto views = UINib::make("OverlayView")->instantiate(this);
    if (views.empty() || !views.front()) fatalError("OverlayView: the nib has no view");
    auto content = views.front();
    addSubview(content);
    // The content is built at 100 by 100 and takes the overlay's real size here; its flexible
    // subviews, the picture and the container, stretch along with it.
    content->setFrame(bounds());
    setupViews();
}

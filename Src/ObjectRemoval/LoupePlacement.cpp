/*
 * Keeps the loupe out from under the finger by switching it between its home frame and that
 * frame's mirror image: place picks the side at once as a stroke starts, and avoid swaps sides
 * during it.
 */
#include "Src/ObjectRemoval/LoupePlacement.h"

#include "Src/ObjectRemoval/MagnifyingView.h"

namespace LoupePlacement {

namespace {
constexpr double kLoupeAnimation = 0.3;
}  // namespace

// With width 400, a home at x 10 and 100 wide lands at 400 - 10 - 100 = 290, which leaves the same
// gap of 10 at the right edge.
CGRect mirrored(CGRect home, CGFloat width) {
    return {width - home.origin.x - home.size.width, home.origin.y, home.size.width, home.size.height};
}

void place(MagnifyingView& loupe, CGRect home, CGFloat width, CGPoint touch) {
    loupe.setFrame(home.contains(touch) ? mirrored(home, width) : home);
}

void avoid(const std::shared_ptr<MagnifyingView>& loupe, CGRect home, CGFloat width, CGPoint touch) {
    // Tested against where the loupe is now, which may be either side.
    if (!loupe || !loupe->frame().contains(touch)) return;
    const CGRect target = loupe->center().x < width / 2 ? mirrored(home, width) : home;
    UIView::animate(kLoupeAnimation, [loupe, target] { loupe->setFrame(target); });
}

void hide(MagnifyingView& loupe) { loupe.setHidden(true); }

void show(MagnifyingView& loupe, const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
          float heightScale, float size) {
    loupe.setHidden(false);
    loupe.drawMagnified(texture, x, y, widthScale, heightScale, size);
}

LoupeHooks hooks() { return {&place, &avoid, &hide, &show}; }

}  // namespace LoupePlacement

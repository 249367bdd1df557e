// The object-removal screen's clone stamp: entry, first-use hint, type popup, the clone
// bar's buttons and the mirror choice.

#include "Src/ObjectRemoval/EditingViewController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/Shell/Outlet.h"

#include <algorithm>

namespace {

constexpr const char* kOwner = "EditingViewController";
constexpr const char* kShowLabelKey = "showLabel";

// For steps that cannot go on without the model. Entry and didSelectNone test for it themselves
// and carry on when it is missing.
std::shared_ptr<CloneStampModel> requireCloneModel(const std::shared_ptr<MTKDrawingView>& canvas) {
    if (!canvas || !canvas->cloneStampModel) fatalError("EditingViewController: clone stamp without its model");
    return canvas->cloneStampModel;
}

}  // namespace

// Takes the views off the screen but keeps the pointers, so calling it again has no further
// effect.
void EditingViewController::removeHints() {
    if (triangleView) triangleView->removeFromSuperview();
    if (labelView) labelView->removeFromSuperview();
}

// Opens the clone stamp in a plain state: full opacity, Classic type and no flips. The bar takes
// the full width and the lowest 90 points, so on a root 800 high it starts at 710.
void EditingViewController::cloneStampButtonPressed(UIControl&) {
    auto root = rootView();
    requireContainer();
    const CGRect area = root->frame();
    auto bar = CloneBar::make({{0, area.size.height - 90}, {area.size.width, 90}});
    root->addSubview(bar);
    opacityValue = 1.0;
    auto canvas = drawingView();
    if (canvas) canvas->brushOpacity = 1.0f;
    bar->cloneBarDelegate = std::static_pointer_cast<CloneBarDelegate>(self());
    cloneBarBg = bar;
    // Set before the operation is selected, so the tool starts as Classic and not with the type
    // used last.
    if (canvas && canvas->cloneStampModel) canvas->cloneStampModel->type = CloneStampModel::CloneStampType::Classic;
    selectOperation(OperationType::cloneStamp);
    requireOutlet(hiddenView, kOwner, "hiddenView")->setHidden(true);
    // Needs cloneBarBg from above, or it stops with a fatal error. Besides clearing the flips it
    // marks the brush, which comes back through didTapBrush and selects the clone stamp again.
    didSelectNone();
    auto defaults = UserDefaults::standard();
    // This is the count before the current entry. A key that was never stored reads as 0, so the
    // hint appears on the first entry and not on later ones.
    const auto shown = defaults->integerForKey(kShowLabelKey);
    defaults->set(shown + 1, kShowLabelKey);
    if (shown == 0) showCloneHint();
}

// Both views are centred across the root: at a width of 375 the triangle starts at 172 and the
// label at 51.5. The triangle ends 49 below the centre and the label starts at 45, so they overlap
// by 4 points with the label on top.
void EditingViewController::showCloneHint() {
    auto root = rootView();
    const CGFloat width = root->bounds().size.width;
    const CGFloat centreY = root->center().y;
    triangleView = std::make_shared<UIImageView>(CGRect{{(width - 31) / 2, centreY + 30}, {31, 19}});
    triangleView->setImage(UIImage::named("Triangle"));
    labelView = LabelTextView::make({{(width - 272) / 2, centreY + 45}, {272, 52}});
    root->addSubview(triangleView);
    root->addSubview(labelView);
}

void EditingViewController::showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& markerFrame) {
    auto root = rootView();
    const CGRect area = root->frame();
    const CGFloat width = area.size.width;
    // At a width of 375 the popup is 207 wide and 162 high.
    const CGFloat popupWidth = 0.552 * width;
    const CGFloat popupHeight = popupWidth * 18 / 23;
    // Centred on the marker but kept 10 points from both sides. At 375 wide, a marker centred at
    // 40 would give -63.5 and is moved to 10; the furthest right is 158.
    const CGFloat x = std::min(std::max(markerFrame.midX() - popupWidth / 2, CGFloat(10)), width - popupWidth - 10);
    // Below the marker when the marker's middle is above the root's centre, otherwise above it,
    // with a gap of 10. With a centre of 400 and a popup 162 high, a marker from 500 to 540 puts
    // the popup's top at 328.
    const CGFloat y = root->center().y > markerFrame.midY() ? markerFrame.maxY() + 10
                                                                : markerFrame.minY() - 10 - popupHeight;
    auto popup = ModeView::make({{x, y}, {popupWidth, popupHeight}});
    popup->markSelectedType(type);
    popup->modelViewDelegate = std::static_pointer_cast<ModelViewDelegate>(self());
    modelViewBg = popup;
    backGroundBtn = std::make_shared<UIButton>(area);
    backGroundBtn->setBackgroundColor(UIColor::clear());
    // The screen keeps this button in a field, so a strong pointer in the button's closure would
    // form a cycle.
    std::weak_ptr<EditingViewController> weak = self();
    backGroundBtn->addTarget([weak](UIControl& sender) { if (auto s = weak.lock()) s->buttonActionWithSender(sender); },
                             UIControlEventTouchUpInside);
    // The clear button goes in first so that the popup lies above it: taps on the popup reach the
    // popup, and taps beside it close it.
    root->addSubview(backGroundBtn);
    root->addSubview(popup);
}

void EditingViewController::buttonActionWithSender(UIControl&) {
    if (modelViewBg) modelViewBg->removeFromSuperview();
    if (backGroundBtn) backGroundBtn->removeFromSuperview();
    if (mirrorBG) mirrorBG->removeFromSuperview();
    removeHints();
}

void EditingViewController::touchesBegan(const UITouchSet&, const UIEvent*) {
    // Taken here and not passed on.
    removeHints();
}

// The popup closes even when there is no canvas to take the type.
void EditingViewController::cloneTypeSelected(ModelType type) {
    if (auto panel = containerView.lock(); panel && panel->drawingView) panel->setCloneStampType(type);
    if (modelViewBg) modelViewBg->removeFromSuperview();
    if (backGroundBtn) backGroundBtn->removeFromSuperview();
    removeHints();
}

// Reverses the entry: quick becomes the operation and hiddenView is shown again. The mirror
// chooser and the clone bar leave the screen but keep their fields, so a field that is set does
// not mean its view is showing.
void EditingViewController::didTapBack() {
    isBlankStateSaved = true;
    selectOperation(OperationType::quick);
    if (mirrorBG) mirrorBG->removeFromSuperview();
    if (cloneBarBg) cloneBarBg->removeFromSuperview();
    requireOutlet(hiddenView, kOwner, "hiddenView")->setHidden(false);
    removeHints();
    if (auto canvas = drawingView(); canvas && canvas->cloneStampReferenceView) {
        // Dropped for good: the next entry makes a new marker.
        canvas->cloneStampReferenceView->removeFromSuperview();
        canvas->cloneStampReferenceView = nullptr;
    }
}

void EditingViewController::didTapMirroring() {
    auto root = rootView();
    if (mirrorBG) mirrorBG->removeFromSuperview();
    const CGRect area = root->frame();
    // The chooser is 70 high and ends 88 above the bottom, so it covers the top 2 points of the
    // clone bar.
    mirrorBG = MirroView::make({{0, area.size.height - 158}, {area.size.width, 70}});
    auto model = requireCloneModel(drawingView());
    // The chooser opens on the flips now in the model.
    mirrorBG->markSelectedMirror(model->isVerticallyFlip, model->isHorizontallyFlip);
    root->addSubview(mirrorBG);
    mirrorBG->mirrorDelegate = std::static_pointer_cast<MirrorDelegate>(self());
    removeHints();
}

// Also reached from CloneBar::selectBrush, so it must not call that method itself, or the two
// would call each other without end.
void EditingViewController::didTapBrush() {
    if (mirrorBG) mirrorBG->removeFromSuperview();
    selectOperation(OperationType::cloneStamp);
    removeHints();
}

void EditingViewController::didTapRestore() {
    if (mirrorBG) mirrorBG->removeFromSuperview();
    mirrorBG = nullptr;
    selectOperation(OperationType::restore);
    removeHints();
}

// Both flags are written together, so a choice replaces the last one and does not add to it.
// Marking the brush afterwards also selects the clone stamp again through didTapBrush.
void EditingViewController::setMirrorFlips(bool horizontal, bool vertical) {
    if (mirrorBG) mirrorBG->removeFromSuperview();
    auto model = requireCloneModel(drawingView());
    model->isHorizontallyFlip = horizontal;
    model->isVerticallyFlip = vertical;
    if (!cloneBarBg) fatalError("EditingViewController: mirror choice without a clone bar");
    cloneBarBg->selectBrush();
}

// Runs on entry as well as on a choice, so a canvas without a model is passed over here, while
// setMirrorFlips stops on it. The clone bar is needed in both.
void EditingViewController::didSelectNone() {
    if (mirrorBG) mirrorBG->removeFromSuperview();
    if (auto canvas = drawingView(); canvas && canvas->cloneStampModel) {
        canvas->cloneStampModel->isHorizontallyFlip = false;
        canvas->cloneStampModel->isVerticallyFlip = false;
    }
    if (!cloneBarBg) fatalError("EditingViewController: mirror choice without a clone bar");
    cloneBarBg->selectBrush();
}

void EditingViewController::didSelectHorizontal() { setMirrorFlips(true, false); }

void EditingViewController::didSelectVertical() { setMirrorFlips(false, true); }

// With both flips the source moves opposite to the finger: a touch that goes 10 right and 5 down
// samples 10 left and 5 up of the anchor.
void EditingViewController::didSelectDiagonal() { setMirrorFlips(true, true); }

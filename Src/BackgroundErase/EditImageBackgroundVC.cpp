/*
 * Runs the screen on which a cut-out is refined by hand, leaving the drawing itself to the canvas.
 * present hands over the picture, mask, preview and delegate before the screen is shown, and
 * viewDidLoad passes the three images on to the canvas and adds a one-finger pan. Tools and
 * sliders then forward their settings to the canvas or its drawingView, while compare swaps that
 * view for the preview. Done exports the cut-out and mask to the delegate and closes the screen;
 * the close button leaves without reporting anything.
 */
#include "Src/BackgroundErase/EditImageBackgroundVC.h"

#include <string>

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UISlider.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/EraseCanvasView.h"
#include "Src/Shell/Outlet.h"

namespace {
constexpr const char* kOwner = "EditImageBackgroundVC";
constexpr float kStartBrushSize = 0.5f;

// The slider's value as the label shows it: the whole percent, no sign.
std::string percentText(float value) { return std::to_string(static_cast<int>(value * 100)); }

// The name identifies the outlet for requireOutlet, and the picture is the image asset to show.
void setButtonImage(const std::weak_ptr<UIButton>& outlet, const char* name, const char* picture) {
    requireOutlet(outlet, kOwner, name)->setImage(UIImage::named(picture), UIControlStateNormal);
}
}  // namespace

// Needs the screen to be owned by a shared_ptr already, so it is not for use in a constructor.
std::shared_ptr<EditImageBackgroundVC> EditImageBackgroundVC::self() {
    return std::static_pointer_cast<EditImageBackgroundVC>(shared_from_this());
}

std::shared_ptr<EraseCanvasView> EditImageBackgroundVC::canvas() const {
    return requireOutlet(containerView, kOwner, "containerView");
}

std::shared_ptr<EditImageBackgroundVC> EditImageBackgroundVC::present(
    UIViewController& presenter, const UIImageRef& image, const UIImageRef& mask, const UIImageRef& previewImage,
    const std::shared_ptr<EditImageBackgroundDelegate>& delegate) {
    auto screen = UIStoryboard::make("EditImageBackground")
                      ->instantiateViewController<EditImageBackgroundVC>("EditImageBackgroundVC");
    // This style leaves the presenter's views in place underneath.
    screen->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    // The fields must be filled before present is called, because showing the screen loads its
    // view and viewDidLoad reads them.
    screen->image = image;
    screen->mask = mask;
    screen->previewImage = previewImage;
    screen->delegate = delegate;
    presenter.present(screen, true);
    return screen;
}

void EditImageBackgroundVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Only the picture is compulsory; the mask and preview are passed to the canvas as they come,
    // even when null.
    if (!image) fatalError("EditImageBackgroundVC: opened without a picture");
    setupUI();
    auto container = canvas();
    container->setClipsToBounds(true);
    container->image = image;
    container->maskImage = mask;
    container->previewImage = previewImage;
    setupGesture();
}

void EditImageBackgroundVC::setupUI() {
    auto container = canvas();
    // Stands for transparency behind the canvas, which the container puts above it.
    auto backdrop = std::make_shared<UIImageView>(container->bounds());
    backdrop->setImage(UIImage::named("transparentshow"));
    backdrop->setContentMode(UIViewContentMode::scaleAspectFill);
    container->addSubview(backdrop);
    auto size = requireOutlet(sizeSlider, kOwner, "sizeSlider");
    size->setValue(kStartBrushSize);
    // The label is read back from the slider, so it agrees with the value loadView gave it: 0.5
    // shows as 50.
    requireOutlet(offsetPercent, kOwner, "offsetPercent")
        ->setText(percentText(requireOutlet(offsetSlider, kOwner, "offsetSlider")->value()));
    requireOutlet(sizePercent, kOwner, "sizePercent")->setText(percentText(size->value()));
}

void EditImageBackgroundVC::setupGesture() {
    std::weak_ptr<EditImageBackgroundVC> weak = self();
    // The canvas keeps the recogniser and the screen keeps the canvas, so a strong capture would
    // form a cycle.
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& gesture) {
        if (auto screen = weak.lock()) screen->handleTouchWithGesture(gesture);
    });
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    canvas()->addGestureRecognizer(pan);
}

void EditImageBackgroundVC::handleTouchWithGesture(UIGestureRecognizer& gesture) {
    canvas()->handleTouchWithGesture(gesture);
}

// The two tools exclude each other, so each handler sets both pictures. In the mask white means
// erased, which is why erasing is the brush's draw mode.
void EditImageBackgroundVC::eraserBtnPressed(UIControl& /*sender*/) {
    setButtonImage(restoreBtnOutlet, "restoreBtnOutlet", "restore.png");
    setButtonImage(eraserBtnOutlet, "eraserBtnOutlet", "Eraser_active.png");
    if (auto view = canvas()->drawingView) view->setDrawingMode(OperationType::draw);
}

void EditImageBackgroundVC::restoreBtnPressed(UIControl& /*sender*/) {
    setButtonImage(restoreBtnOutlet, "restoreBtnOutlet", "restoreActive.png");
    setButtonImage(eraserBtnOutlet, "eraserBtnOutlet", "Eraser.png");
    // The mask brush paints black, which keeps the picture: remove, not restore.
    if (auto view = canvas()->drawingView) view->setDrawingMode(OperationType::remove);
}

// The label cuts the value off instead of rounding, so 0.756 shows as 75 while the brush gets the
// full value. A sender that is not a slider makes the reference cast throw.
void EditImageBackgroundVC::sizeSliderBtnPressed(UIControl& sender) {
    requireOutlet(sizePercent, kOwner, "sizePercent")
        ->setText(percentText(requireOutlet(sizeSlider, kOwner, "sizeSlider")->value()));
    canvas()->setBrushSize(dynamic_cast<UISlider&>(sender).value());
}

void EditImageBackgroundVC::offsetSliderBtnPressed(UIControl& sender) {
    requireOutlet(offsetPercent, kOwner, "offsetPercent")
        ->setText(percentText(requireOutlet(offsetSlider, kOwner, "offsetSlider")->value()));
    canvas()->setOffsetDistance(dynamic_cast<UISlider&>(sender).value());
}

void EditImageBackgroundVC::generateHaptic(UIImpactFeedbackStyle style) {
    UIImpactFeedbackGenerator(style).impactOccurred();
}

// Exactly one of the two views is meant to be visible. Either may still be null before the canvas
// has built it, and is then skipped.
void EditImageBackgroundVC::showPreview(bool show) {
    auto container = canvas();
    if (container->previewView) container->previewView->setHidden(!show);
    if (container->drawingView) container->drawingView->setHidden(show);
}

void EditImageBackgroundVC::compareDownButtonPressed(UIControl& /*sender*/) {
    generateHaptic(UIImpactFeedbackStyle::heavy);
    showPreview(true);
}

void EditImageBackgroundVC::compareUpButtonPressed(UIControl& /*sender*/) { showPreview(false); }

// Hiding the preview twice does no harm, so several ending events may arrive for one touch.
// Sliding back onto the button does not show it again, since that sends no new touch down.
void EditImageBackgroundVC::compareDragOutsideButtonPressed(UIControl& /*sender*/) { showPreview(false); }

void EditImageBackgroundVC::doneBtnPressed(UIControl& /*sender*/) {
    auto view = canvas()->drawingView;
    if (!view) fatalError("EditImageBackgroundVC: Done before the canvas was built");
    const auto [cutout, refinedMask] = view->exportImageAndMask();
    // Half an answer would replace the caller's mask or cut-out with nothing.
    if (cutout && refinedMask) {
        // A delegate that no longer exists is skipped, and the screen closes all the same.
        if (auto receiver = delegate.lock()) receiver->didFinishEditing(cutout, refinedMask);
    }
    // Reached even when the export lacks one of its halves; the caller then keeps the mask and
    // cut-out it already had.
    dismiss(true);
}

// Closing here never calls the delegate, so the refinements are dropped.
void EditImageBackgroundVC::crossBtnPressed(UIControl& /*sender*/) { dismiss(true); }

void EditImageBackgroundVC::undoBtnPressed(UIControl& /*sender*/) {}

void EditImageBackgroundVC::redoBtnPressed(UIControl& /*sender*/) {}

void EditImageBackgroundVC::prsentViewBtnPressed(UIControl& /*sender*/) {}

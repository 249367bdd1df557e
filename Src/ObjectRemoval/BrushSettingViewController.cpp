/*
 * Builds the popup in code, sizes it for one of two variants and keeps the preview, counters and
 * sliders in step. isCloneType has to be set before the view loads, because viewDidLoad reads it
 * to choose the layout. setInitialValues needs the loaded views and belongs before viewDidAppear:
 * it stores the preview 1.2 times too large, and the pop-in divides that away together with the
 * panel's own size. After that, a slider move goes to the delegate first and then to the labels
 * and preview.
 */
#include "Src/ObjectRemoval/BrushSettingViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UISlider.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/ObjectRemoval/WholeNumber.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/ScreenLayout.h"

UISTORYBOARD_SCENE("EditingSubviews", "BrushSettingViewController", BrushSettingViewController);

namespace {

constexpr const char* kOwner = "BrushSettingViewController";

using ScreenLayout::makeLabel;

// The range is 0 to 1, so the delegate receives fractions and the labels multiply by 100.
std::shared_ptr<UISlider> makeSlider(const CGRect& frame) {
    auto slider = std::make_shared<UISlider>(frame);
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    slider->minimumTrackTintColor = UIColor::named("BaseAccentColor");
    slider->maximumTrackTintColor = UIColor::named("slider_track_color");
    return slider;
}

}  // namespace

// The scene: a dimmed container with the panel in its middle; the panel holds the preview,
// the size row, the opacity row and the back button, laid out for the clone variant's
// height (the brush variant hides the opacity row).
void BrushSettingViewController::loadView() {
    const CGRect screen = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::clear());
    auto container = std::make_shared<UIView>(screen);
    container->setBackgroundColor(UIColor::white(0, 0.35));
    // Starts invisible; viewDidAppear fades it in.
    container->setAlpha(0);
    root->addSubview(container);

    // Equals the width setupPanel computes on a screen 375 points wide: 375 x 0.74133 = 278.
    const CGFloat w = 278;
    auto panel = std::make_shared<UIView>(CGRect{{(screen.size.width - w) / 2, (screen.size.height - w) / 2}, {w, w}});
    panel->setBackgroundColor(UIColor::make(0.12, 0.12, 0.13, 1));
    container->addSubview(panel);

    // The left edge is 278 / 2 - 18 = 121, which centres the 36 point square; the two flexible
    // margins keep it centred when the panel changes width.
    auto preview = std::make_shared<UIView>(CGRect{{w / 2 - 18, 20}, {36, 36}});
    preview->setBackgroundColor(UIColor::white());
    preview->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleLeftMargin |
                                                                 UIViewAutoresizingFlexibleRightMargin);
    panel->addSubview(preview);

    auto sizeName = makeLabel({{16, 96}, {120, 20}}, "Brush Size", NSTextAlignment::left);
    // The counter starts at 278 - 66 = 212 and is 50 wide, so it ends at 262 and leaves the same
    // 16 point margin as the names on the left.
    auto sizeCounter = makeLabel({{w - 66, 96}, {50, 20}}, "50", NSTextAlignment::right);
    auto sizeSlider = makeSlider({{16, 120}, {w - 32, 30}});
    auto opacityLabel = makeLabel({{16, 160}, {120, 20}}, "Opacity", NSTextAlignment::left);
    auto opacityCounter = makeLabel({{w - 66, 160}, {50, 20}}, "100", NSTextAlignment::right);
    auto opacity = makeSlider({{16, 184}, {w - 32, 30}});
    auto back = std::make_shared<UIButton>(CGRect{{8, 8}, {48, 48}});  // the picture's own size
    back->setImage(UIImage::named("BackBG"), UIControlStateNormal);
    // The panel is laid out at one width and then resized (and resized again as it pops in):
    // names and the back button keep to the left, counters to the right, sliders stretch.
    for (const auto& view : {sizeName, opacityLabel}) view->autoresizingMask = UIViewAutoresizingFlexibleRightMargin;
    for (const auto& view : {sizeCounter, opacityCounter}) view->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    for (const auto& view : {sizeSlider, opacity}) view->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    back->autoresizingMask = UIViewAutoresizingFlexibleRightMargin;
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{sizeName, sizeCounter, sizeSlider, opacityLabel,
                                                                 opacityCounter, opacity, back})
        panel->addSubview(view);
    setView(root);

    // The controller owns the view tree, and the controls in it keep these closures. A strong
    // pointer here would close a cycle and the controller would never be freed.
    std::weak_ptr<BrushSettingViewController> weak =
        std::static_pointer_cast<BrushSettingViewController>(shared_from_this());
    sizeSlider->addTarget([weak](UIControl& sender) { if (auto s = weak.lock()) s->sliderAdjusted(sender); },
                          UIControlEventValueChanged);
    opacity->addTarget([weak](UIControl& sender) { if (auto s = weak.lock()) s->brushOpacityAdjusted(sender); },
                       UIControlEventValueChanged);
    back->addTarget([weak](UIControl& sender) { if (auto s = weak.lock()) s->backButtonPressed(sender); },
                    UIControlEventTouchUpInside);

    auto panelWidth = std::make_shared<SizeConstraint>(panel, SizeConstraint::Dimension::width, w);
    auto panelHeight = std::make_shared<SizeConstraint>(panel, SizeConstraint::Dimension::height, w);
    auto previewWidth = std::make_shared<SizeConstraint>(preview, SizeConstraint::Dimension::square, 36);
    // Has to happen before the locals go out of scope: the outlets assigned below are weak and
    // would expire when this method returns.
    constraints_ = {panelWidth, panelHeight, previewWidth};

    opacityName = opacityLabel;
    brushContainerView = container;
    brushSettingView = panel;
    brushSizeSlider = sizeSlider;
    brushSettingViewWidth = panelWidth;
    brushSettingViewHeight = panelHeight;
    brushSizeView = preview;
    widthConstraint = previewWidth;
    brushSizeCounterLabel = sizeCounter;
    opacityValueLabel = opacityCounter;
    opacitySlider = opacity;
}

void BrushSettingViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (isCloneType) setupCloneLayout();
    else setupBrushLayout();
}

// Sets the size from which the pop-in starts, not the final one. On a 375 point screen the width
// is 278 and ends at 278 / 1.2, about 231.7; with a ratio of 0.8 the height goes from 222.4 to
// about 185.3.
void BrushSettingViewController::setupPanel(double heightRatio) {
    const double w = CommonConstants::screenWidth() * 0.7413333333333333;
    requireOutlet(brushSettingViewWidth, kOwner, "brushSettingViewWidth")->setConstant(w);
    requireOutlet(brushSettingViewHeight, kOwner, "brushSettingViewHeight")->setConstant(w * heightRatio);
    auto panel = requireOutlet(brushSettingView, kOwner, "brushSettingView");
    roundCorners(*panel, 20);
    // Keeps the panel hidden while the container fades in, so that it can appear in a second step.
    panel->setAlpha(0);
}

void BrushSettingViewController::setupCloneLayout() { setupPanel(1.1300813008130082); }

// The opacity views are hidden and not removed, because updateBrushPreview writes to them in both
// variants.
void BrushSettingViewController::setupBrushLayout() {
    setupPanel(0.8);
    requireOutlet(opacityValueLabel, kOwner, "opacityValueLabel")->setHidden(true);
    requireOutlet(opacitySlider, kOwner, "opacitySlider")->setHidden(true);
    requireOutlet(opacityName, kOwner, "opacityName")->setHidden(true);
}

// Runs two animations in a row: the dimmed background first, then the panel, which shrinks into
// place as it becomes visible. The first completion holds the controller weakly and stops if it
// has gone; the second animation then holds it strongly while it changes the views.
void BrushSettingViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    auto container = requireOutlet(brushContainerView, kOwner, "brushContainerView");
    std::weak_ptr<BrushSettingViewController> weak =
        std::static_pointer_cast<BrushSettingViewController>(shared_from_this());
    UIView::animate(0.1, [container] { container->setAlpha(1); }, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        UIView::animate(0.35, [self] {
            auto panel = requireOutlet(self->brushSettingView, kOwner, "brushSettingView");
            auto preview = requireOutlet(self->brushSizeView, kOwner, "brushSizeView");
            panel->setAlpha(1);
            // The three constants are divided by the same 1.2, so the preview shrinks in
            // proportion to the panel.
            for (const auto& outlet : {self->widthConstraint, self->brushSettingViewWidth, self->brushSettingViewHeight}) {
                auto constraint = requireOutlet(outlet, kOwner, "constraint");
                constraint->setConstant(constraint->constant() / brushSettingViewMultiplier);
            }
            // Layout is forced inside the animation block so that the size change itself is
            // animated, and so that the preview's frame already has its new height when the radius
            // is taken from it.
            panel->layoutIfNeeded();
            preview->layoutIfNeeded();
            preview->layer()->setCornerRadius(preview->layer()->frame().size.height / 2);
        });
    });
}

void BrushSettingViewController::backButtonPressed(UIControl&) {
    auto container = requireOutlet(brushContainerView, kOwner, "brushContainerView");
    std::weak_ptr<BrushSettingViewController> weak =
        std::static_pointer_cast<BrushSettingViewController>(shared_from_this());
    // The controller is dismissed only after the fade, and without an animation of its own, as the
    // popup is already invisible by then.
    UIView::animate(0.3, [container] { container->setAlpha(0); }, [weak](bool) {
        if (auto self = weak.lock()) self->dismiss(false);
    });
}

// The cast relies on this handler being attached to a slider only, as loadView does. With no
// delegate the preview still follows the finger.
void BrushSettingViewController::sliderAdjusted(UIControl& sender) {
    const float value = static_cast<UISlider&>(sender).value();
    if (auto delegate = brushSliderDelegate.lock()) delegate->brushSizeDidChange(value);
    updateBrushPreview(false, value);
}

void BrushSettingViewController::brushOpacityAdjusted(UIControl& sender) {
    const float value = static_cast<UISlider&>(sender).value();
    if (auto delegate = brushSliderDelegate.lock()) delegate->opacityDidChange(value);
    // Stored as well as shown, because updateBrushPreview rewrites the opacity label and slider
    // from this value; without it the next size change would put the old opacity back.
    opacityValue = static_cast<double>(value);
    requireOutlet(opacityValueLabel, kOwner, "opacityValueLabel")->setText(wholeNumberText(opacityValue * 100));
}

// opacityValue is set first because updateBrushPreview reads it. Setting a slider's value in code
// sends no value-changed event, so the delegate is not called for these starting values.
void BrushSettingViewController::setInitialValues(float brushSize, float opacity) {
    opacityValue = static_cast<double>(opacity);
    requireOutlet(brushSizeSlider, kOwner, "brushSizeSlider")->setValue(brushSize, false);
    updateBrushPreview(true, brushSize);
}

void BrushSettingViewController::updateBrushPreview(bool initial, float value) {
    // Maps 0 to 1 onto 8 to 65 points: 0.5 gives 8 + 0.5 x 57 = 36.5.
    const double diameter = brushSizeMinWidth + static_cast<double>(value) * (brushSizeFullWidth - brushSizeMinWidth);
    // Before the pop-in the width is stored enlarged: 36.5 becomes 43.8, and dividing by 1.2 in
    // viewDidAppear brings it back to 36.5. Slider moves come after that and use the plain
    // diameter.
    requireOutlet(widthConstraint, kOwner, "widthConstraint")->setConstant(initial ? diameter * 1.2 : diameter);
    auto preview = requireOutlet(brushSizeView, kOwner, "brushSizeView");
    preview->layoutIfNeeded();
    roundCorners(*preview, diameter / 2);
    // The product is taken in float before widening, which rounds 0.29f x 100 to exactly 29; in
    // double it would fall just below.
    requireOutlet(brushSizeCounterLabel, kOwner, "brushSizeCounterLabel")
        ->setText(wholeNumberText(static_cast<double>(value * 100.0f)));
    requireOutlet(opacityValueLabel, kOwner, "opacityValueLabel")->setText(wholeNumberText(opacityValue * 100));
    requireOutlet(opacitySlider, kOwner, "opacitySlider")->setValue(static_cast<float>(opacityValue), false);
}

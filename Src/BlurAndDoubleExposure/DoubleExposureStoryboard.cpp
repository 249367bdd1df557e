// The scene "DoubleExpoVC" of storyboard "DoubleExposure": the double-exposure editor's
// layout, with its outlets and actions connected.

#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BlurAndDoubleExposure/CanvasScreen.h"

// Builds the editor's view tree in code and hands its pieces to the controller's outlets. The
// shared canvas screen is made first, because its width and canvas bottom place each control under
// it; the views are then installed under the root and kept in the outlets the controller works
// with.
UISTORYBOARD_SCENE("DoubleExposure", "DoubleExpoVC", DoubleExpoVC);

void DoubleExpoVC::loadView() {
    using namespace ScreenLayout;
    using VC = DoubleExpoVC;
    // The overlay chooser, opacity, change photo and refine take 200 points below the canvas.
    const auto screen = makeCanvasScreen<DoubleExpoCanvasContainerView>(
        self(), 200, {&VC::backButtonPressed, &VC::beforeAction, &VC::afterAction, &VC::saveButtonPressed});
    const auto weak = screen.owner;
    const CGFloat width = screen.width, canvasBottom = screen.canvasBottom;

    auto chooser = std::make_shared<OverlayCollectionView>(CGRect{{0, canvasBottom + 10}, {width, 60}});
    chooser->setBackgroundColor(UIColor::black());
    // Nothing loads the chooser from a nib, so this is called by hand; without it the strip has no
    // data source, delegate or registered cell.
    chooser->awakeFromNib();
    auto caption = makeLabel({{16, canvasBottom + 78}, {width - 32, 20}}, "Opacity");
    auto slider = UISliderWithLabel::make({{(width - 343) / 2, canvasBottom + 98}, {343, 44}});
    // The two pills share the width left by 16-point margins and a 16-point gap: a width of 375
    // gives 163.5 each, at x 16 and 195.5.
    auto change = makePillButton({{16, canvasBottom + 148}, {(width - 48) / 2, 40}}, "Change Photo");
    connect(*change, weak, &VC::changeOriginalImageButtonPressed);
    auto refine = makePillButton({{width / 2 + 8, canvasBottom + 148}, {(width - 48) / 2, 40}}, "Refine");
    connect(*refine, weak, &VC::editMaskButtonPressed);

    installScreen(*this, screen.root,
                  {screen.canvas, screen.back, screen.compare, screen.save, chooser, caption, slider, change, refine});

    uiSliderWithLabel = slider;
    overlayCollectionView = chooser;
    canvasContainerView = screen.canvas;
    saveButton = screen.save;
    compareButton = screen.compare;
    changePhotoButton = change;
    editMaskButton = refine;
}

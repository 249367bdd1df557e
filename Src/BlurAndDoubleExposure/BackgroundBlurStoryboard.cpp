// The scene "BackgroundBlurEditingViewController" of storyboard "BackgroundBlur": the blur
// editor's layout, with its outlets and actions connected.

#include "Src/BlurAndDoubleExposure/BackgroundBlurEditingVC.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BlurAndDoubleExposure/CanvasScreen.h"

UISTORYBOARD_SCENE("BackgroundBlur", "BackgroundBlurEditingViewController", BackgroundBlurEditingVC);

// Builds the shared skeleton first, because the controls below are placed from its width and
// canvasBottom. The screen is installed before the outlets are filled.
void BackgroundBlurEditingVC::loadView() {
    using namespace ScreenLayout;
    using VC = BackgroundBlurEditingVC;
    // The strength slider, refine, repick and share take 150 points below the canvas.
    const auto screen = makeCanvasScreen<BackgroundBlurCanvasContainerView>(
        self(), 150, {&VC::backBtnPressed, &VC::beforePressed, &VC::afterPressed, &VC::saveBtnPressed},
        "Background Blur");
    // The actions get this weak owner; a strong one would let the buttons keep alive the
    // controller whose view holds them.
    const auto weak = screen.owner;
    const CGFloat width = screen.width, canvasBottom = screen.canvasBottom;

    auto caption = makeLabel({{16, canvasBottom + 10}, {width - 32, 20}}, "Blur strength");
    // Centred at a fixed width: on a 390-point screen it starts at (390 - 343) / 2 = 23.5. It ends
    // 78 points below the canvas, 10 above the button row.
    auto slider = UISliderWithLabel::make({{(width - 343) / 2, canvasBottom + 34}, {343, 44}});
    auto refine = makePillButton({{width / 2 - 70, canvasBottom + 88}, {140, 40}}, "Refine");
    connect(*refine, weak, &VC::maskEditBtnPressed);
    auto repick = makeButton({{16, canvasBottom + 88}, {40, 40}}, "qt_add_image");
    connect(*repick, weak, &VC::imageRepickPressed);
    // Starting at width - 56 with a width of 40 leaves the same 16-point margin on the right as
    // repick has on the left.
    auto share = makePillButton({{width - 56, canvasBottom + 88}, {40, 40}}, "Share");
    connect(*share, weak, &VC::sharePressed);

    installScreen(*this, screen.root,
                  {screen.canvas, screen.back, screen.title, screen.compare, screen.save, caption, slider, refine,
                   repick, share});

    // The outlets do not own their views, so from here on the installed screen has to keep them
    // alive.
    canvasView = screen.canvas;
    sliderWithLabel = slider;
    repickerButton = repick;
    shareButtonButton = share;
    saveButtonButton = screen.save;
    maskEditButton = refine;
    backButton = screen.back;
    compareButton = screen.compare;
    headerTitle = screen.title;
}

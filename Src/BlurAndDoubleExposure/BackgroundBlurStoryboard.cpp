// The scene "BackgroundBlurEditingViewController" of storyboard "BackgroundBlur": the blur
// editor's layout, with its outlets and actions connected.

#include "Src/BlurAndDoubleExposure/BackgroundBlurEditingVC.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Shell/ScreenLayout.h"

UISTORYBOARD_SCENE("BackgroundBlur", "BackgroundBlurEditingViewController", BackgroundBlurEditingVC);

namespace {
constexpr CGFloat kPanelHeight = 150;
}

void BackgroundBlurEditingVC::loadView() {
    using namespace ScreenLayout;
    using VC = BackgroundBlurEditingVC;
    const CGRect screen = UIScreen::main()->bounds();
    const CGFloat width = screen.size.width, height = screen.size.height;
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::black());
    std::weak_ptr<VC> weak = self();

    auto back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*back, weak, &VC::backBtnPressed);
    auto title = std::make_shared<UILabel>(CGRect{{60, kTopBarY + 5}, {width - 120, 40}});
    title->setText("Background Blur");
    title->setTextAlignment(NSTextAlignment::center);
    title->setTextColor(UIColor::white());
    auto compare = makeButton(centerBarButtonFrame(width), "Compare");
    connectCompare(*compare, weak, &VC::beforePressed, &VC::afterPressed);
    auto save = makePillButton(trailingBarButtonFrame(width), "Save");
    connect(*save, weak, &VC::saveBtnPressed);

    const CGFloat canvasTop = kTopBarY + kTopBarHeight, canvasBottom = height - kPanelHeight;
    auto canvas = std::make_shared<BackgroundBlurCanvasContainerView>(
        CGRect{{0, canvasTop}, {width, canvasBottom - canvasTop}});
    canvas->setClipsToBounds(true);

    auto caption = makeLabel({{16, canvasBottom + 10}, {width - 32, 20}}, "Blur strength");
    auto slider = UISliderWithLabel::make({{(width - 343) / 2, canvasBottom + 34}, {343, 44}});
    auto refine = makePillButton({{width / 2 - 70, canvasBottom + 88}, {140, 40}}, "Refine");
    connect(*refine, weak, &VC::maskEditBtnPressed);
    auto repick = makeButton({{16, canvasBottom + 88}, {40, 40}}, "qt_add_image");
    connect(*repick, weak, &VC::imageRepickPressed);
    auto share = makePillButton({{width - 56, canvasBottom + 88}, {40, 40}}, "Share");
    connect(*share, weak, &VC::sharePressed);

    for (const auto& v : std::vector<std::shared_ptr<UIView>>{canvas, back, title, compare, save, caption, slider,
                                                               refine, repick, share})
        root->addSubview(v);
    setView(root);

    canvasView = canvas;
    sliderWithLabel = slider;
    repickerButton = repick;
    shareButtonButton = share;
    saveButtonButton = save;
    maskEditButton = refine;
    backButton = back;
    compareButton = compare;
    headerTitle = title;
}

// The scene "DoubleExpoVC" of storyboard "DoubleExposure": the double-exposure editor's
// layout, with its outlets and actions connected.

#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Shell/ScreenLayout.h"

UISTORYBOARD_SCENE("DoubleExposure", "DoubleExpoVC", DoubleExpoVC);

namespace {
constexpr CGFloat kPanelHeight = 200;
}

void DoubleExpoVC::loadView() {
    using namespace ScreenLayout;
    using VC = DoubleExpoVC;
    const CGRect screen = UIScreen::main()->bounds();
    const CGFloat width = screen.size.width, height = screen.size.height;
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::black());
    std::weak_ptr<VC> weak = self();

    auto back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*back, weak, &VC::backButtonPressed);
    auto compare = makeButton(centerBarButtonFrame(width), "Compare");
    connectCompare(*compare, weak, &VC::beforeAction, &VC::afterAction);
    auto save = makePillButton(trailingBarButtonFrame(width), "Save");
    connect(*save, weak, &VC::saveButtonPressed);

    const CGFloat canvasTop = kTopBarY + kTopBarHeight, canvasBottom = height - kPanelHeight;
    auto canvas = std::make_shared<DoubleExpoCanvasContainerView>(CGRect{{0, canvasTop}, {width, canvasBottom - canvasTop}});
    canvas->setClipsToBounds(true);

    auto chooser = std::make_shared<OverlayCollectionView>(CGRect{{0, canvasBottom + 10}, {width, 60}});
    chooser->setBackgroundColor(UIColor::black());
    chooser->awakeFromNib();
    auto caption = makeLabel({{16, canvasBottom + 78}, {width - 32, 20}}, "Opacity");
    auto slider = UISliderWithLabel::make({{(width - 343) / 2, canvasBottom + 98}, {343, 44}});
    auto change = makePillButton({{16, canvasBottom + 148}, {(width - 48) / 2, 40}}, "Change Photo");
    connect(*change, weak, &VC::changeOriginalImageButtonPressed);
    auto refine = makePillButton({{width / 2 + 8, canvasBottom + 148}, {(width - 48) / 2, 40}}, "Refine");
    connect(*refine, weak, &VC::editMaskButtonPressed);

    for (const auto& v : std::vector<std::shared_ptr<UIView>>{canvas, back, compare, save, chooser, caption, slider,
                                                               change, refine})
        root->addSubview(v);
    setView(root);

    uiSliderWithLabel = slider;
    overlayCollectionView = chooser;
    canvasContainerView = canvas;
    saveButton = save;
    compareButton = compare;
    changePhotoButton = change;
    editMaskButton = refine;
}

// The scene "PortraitViewController" of storyboard "Portrait": top bar (back, refine, save),
// the canvas panel, the invert switch, the gradient strip and the frame strip.

#include "Src/Portrait/PortraitViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UISwitch.h"
#include "Src/Portrait/PortraitCanvasPanelView.h"
#include "Src/Shell/ScreenLayout.h"

UISTORYBOARD_SCENE("Portrait", "PortraitViewController", PortraitViewController);

namespace {

using namespace ScreenLayout;

// Row heights in points; loadView stacks the rows upwards from the bottom edge and gives the
// canvas what remains.
constexpr CGFloat kInvertRowHeight = 44;
constexpr CGFloat kGradientRowHeight = 50;
constexpr CGFloat kFrameRowHeight = 100;

}  // namespace

void PortraitViewController::loadView() {
    auto root = makeScreenRoot();
    const CGFloat width = root->bounds().size.width;
    const CGFloat height = root->bounds().size.height;
    // The controls get a weak pointer, so their actions do not keep the screen alive.
    std::weak_ptr<PortraitViewController> weak = self();

    auto back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*back, weak, &PortraitViewController::backButtonPressed);
    auto refine =
        makeTitledButton({{width / 2 - 45, kTopBarY + 8}, {90, 34}}, "Refine", UIColor::make(0.17, 0.17, 0.18, 1));
    connect(*refine, weak, &PortraitViewController::editButtonPressed);
    auto save = makeTitledButton(trailingBarButtonFrame(width), "Save");
    connect(*save, weak, &PortraitViewController::saveButtonPressed);

    // Each row's top is derived from the row below it, so changing one height moves everything
    // above. At a height of 844 the frames start at 724, the gradients at 674 and the invert row
    // at 630; the canvas ends 8 points higher, at 622.
    const CGFloat framesTop = height - kFrameRowHeight - 20;
    const CGFloat gradientsTop = framesTop - kGradientRowHeight;
    const CGFloat invertTop = gradientsTop - kInvertRowHeight;
    const CGFloat canvasTop = kTopBarY + kTopBarHeight;
    auto panel = std::make_shared<PortraitCanvasPanelView>(CGRect{{0, canvasTop}, {width, invertTop - canvasTop - 8}});
    panel->setBackgroundColor(UIColor::make(0.11, 0.11, 0.12, 1));
    panel->setClipsToBounds(true);

    // The label ends at width - 70, which leaves 7 points before the switch at width - 63.
    auto invertLabel = std::make_shared<UILabel>(CGRect{{width - 150, invertTop + 6}, {80, 31}});
    invertLabel->setText("Invert");
    invertLabel->setTextAlignment(NSTextAlignment::right);
    invertLabel->setTextColor(UIColor::white());
    invertLabel->setFont(UIFont::systemFont(15));
    auto invert = std::make_shared<UISwitch>(CGRect{{width - 63, invertTop + 6}, {51, 31}});
    // The switch is connected to its value change, unlike the buttons, which use connect's default
    // event.
    connect(*invert, weak, &PortraitViewController::invertSwitchPressed, UIControlEventValueChanged);

    auto colors = std::make_shared<PortraitColorCollectionView>(CGRect{{0, gradientsTop + 10}, {width, 30}});
    colors->setBackgroundColor(UIColor::clear());
    auto frames = std::make_shared<PortraitAssetCollectionView>(CGRect{{0, framesTop + 10}, {width, kFrameRowHeight - 10}});
    frames->setBackgroundColor(UIColor::clear());

    installScreen(*this, root, {panel, back, refine, save, invertLabel, invert, colors, frames});
    // The strips are created in code, so the call that loading a nib would make is made by hand,
    // after they have been installed in the screen.
    colors->awakeFromNib();
    frames->awakeFromNib();
    frames->connectCatalogue();

    // These outlets are weak and the view tree owns the controls. They have to be filled in here
    // because viewDidLoad looks them up.
    saveButton = save;
    portraitInvertSwitch = invert;
    canvasPanelView = panel;
    colorCV = colors;
    assetCV = frames;
}

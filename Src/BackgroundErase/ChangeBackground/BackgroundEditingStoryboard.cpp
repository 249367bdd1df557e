// The scene "BackgroundEditingViewController" of storyboard "Background": the change-background
// screen's layout, with its outlets and actions connected.

#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionView.h"
#include "Src/Shell/ScreenLayout.h"

namespace {

using namespace ScreenLayout;

constexpr CGFloat kTabStripHeight = 64;
constexpr CGFloat kPickerHeight = 96;
constexpr CGFloat kBottomInset = 20;

// The catalogue is registered here and not in the constructor because registerCatalogue calls
// shared_from_this, which works only once make_shared has returned.
std::shared_ptr<UIViewController> makeScreen() {
    auto screen = std::make_shared<BackgroundEditingViewController>();
    screen->registerCatalogue();
    return screen;
}

// The comma expression registers the scene during static initialisation; the stored true only
// gives the constant a value.
const bool kScene = (UIStoryboard::registerScene("Background", "BackgroundEditingViewController", makeScreen), true);

std::shared_ptr<UICollectionViewFlowLayout> horizontalLayout() {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    return layout;
}

}  // namespace

// Places the views by hand from the root's bounds, working upwards from the bottom edge. With a
// height of 800 the picker starts at 800 - 20 - 96 = 684, the strip at 620, and the editing area
// ends at 612.
void BackgroundEditingViewController::loadView() {
    auto root = makeScreenRoot();
    const CGFloat width = root->bounds().size.width;
    const CGFloat height = root->bounds().size.height;
    std::weak_ptr<BackgroundEditingViewController> weak = self();

    // Top bar: back, refine, the movable-layer switch, save.
    auto back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*back, weak, &BackgroundEditingViewController::backButtonPressed);
    // Starts 78 left of the centre and is 96 wide, so it ends 18 right of it, 12 short of the
    // movable-layer switch.
    auto refine = makePillButton({{width / 2 - 78, kTopBarY + 8}, {96, 34}}, "Refine", UIColor::white(0.2, 1));
    connect(*refine, weak, &BackgroundEditingViewController::editImageBtnPressed);
    auto movable = makeButton({{width / 2 + 30, kTopBarY + 5}, {40, 40}}, "DeactiveMovableImage");
    connect(*movable, weak, &BackgroundEditingViewController::toggleMovableImagePressed);
    auto save = makePillButton(trailingBarButtonFrame(width), "Save");
    connect(*save, weak, &BackgroundEditingViewController::saveButtonPressed);
    // The flexible left margin keeps the button at the trailing edge when the width changes.
    save->autoresizingMask = flexible(UIViewAutoresizingFlexibleLeftMargin);

    // The editing area between the bars, then the category strip and the picker.
    const CGFloat pickerTop = height - kBottomInset - kPickerHeight;
    const CGFloat stripTop = pickerTop - kTabStripHeight;
    const CGFloat areaTop = kTopBarY + kTopBarHeight + 8;
    auto area = std::make_shared<UIView>(CGRect{{0, areaTop}, {width, stripTop - 8 - areaTop}});
    area->autoresizingMask = flexible(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    area->setClipsToBounds(true);
    auto strip = std::make_shared<LabelContentCollectionView>(CGRect{{0, stripTop}, {width, kTabStripHeight}},
                                                              horizontalLayout());
    strip->setBackgroundColor(UIColor::black());
    // Called by hand because the strip is built in code and no nib is loaded that would call it.
    strip->awakeFromNib();
    auto picker =
        std::make_shared<UICollectionView>(CGRect{{0, pickerTop}, {width, kPickerHeight}}, horizontalLayout());
    picker->setBackgroundColor(UIColor::black());

    installScreen(*this, root, {area, strip, picker, back, refine, movable, save});

    // The outlets must be set before viewDidLoad runs, which needs the container at once. The
    // picker's outlet is weak, so the installed view tree has to keep the picker alive.
    containerView = area;
    labelCollectionView = strip;
    backgroundCollectionView = picker;
    saveButton = save;
    movableImageButton = movable;
}

// The scene "SpiralViewController" of storyboard "Spiral": top bar (close, compare, save),
// the canvas panel, the Spiral / Border / Wings tabs and the set strip.

#include "Src/Spiral/SpiralViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Services/DataManager.h"
#include "Src/Shell/ScreenLayout.h"

UISTORYBOARD_SCENE("Spiral", "SpiralViewController", SpiralViewController);

namespace {

using namespace ScreenLayout;

constexpr CGFloat kTabRowHeight = 44;
constexpr CGFloat kStripHeight = 96;

// The parts of one tab; the label and underline are kept apart from the button because selectTab
// recolours the one and hides the other.
struct Tab {
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UILabel> label;
    std::shared_ptr<UIView> underline;
};

Tab makeTab(const CGRect& frame, const std::string& title) {
    // The underline is 40 wide and centred: in a tab 130 wide it starts at 45 and ends at 85. It
    // spans 38 to 41 down, below the 36 high label and inside the 44 high row.
    Tab tab{std::make_shared<UIButton>(frame), std::make_shared<UILabel>(CGRect{{0, 0}, {frame.size.width, 36}}),
            std::make_shared<UIView>(CGRect{{frame.size.width / 2 - 20, 38}, {40, 3}})};
    tab.label->setText(title);
    tab.label->setTextAlignment(NSTextAlignment::center);
    tab.label->setFont(UIFont::boldSystemFont(15));
    // The label and underline lie over the button, so they refuse touches to let a press on them
    // reach it.
    tab.label->setUserInteractionEnabled(false);
    tab.underline->setBackgroundColor(UIColor::make(1, 0.87, 0.2, 1));
    tab.underline->setUserInteractionEnabled(false);
    tab.button->addSubview(tab.label);
    tab.button->addSubview(tab.underline);
    return tab;
}

}  // namespace

void SpiralViewController::loadView() {
    auto root = makeScreenRoot();
    const CGFloat width = root->bounds().size.width;
    const CGFloat height = root->bounds().size.height;
    // The button actions and the catalogue callback share this weak reference, so none of them
    // keeps the screen alive.
    std::weak_ptr<SpiralViewController> weak = self();

    auto close = makeButton(leadingBarButtonFrame(), "Back");
    connect(*close, weak, &SpiralViewController::crossBtnPressed);
    auto compare = makeButton(centerBarButtonFrame(width), "Compare");
    connect(*compare, weak, &SpiralViewController::compareTouchDownButtonPressed, UIControlEventTouchDown);
    // A press can end inside, outside or by being cancelled, and each ending must bring the set
    // back, or it would stay hidden after the comparison.
    connect(*compare, weak, &SpiralViewController::compareTouchUpButtonPressed,
            UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    // Leaving the button already shows the set again. Dragging back in does not hide it, since
    // hiding is tied to touch down alone.
    connect(*compare, weak, &SpiralViewController::compareDragOutsideButtonPressed, UIControlEventTouchDragOutside);
    auto save = makeTitledButton(trailingBarButtonFrame(width), "Save");
    connect(*save, weak, &SpiralViewController::saveButtonPressed);

    // The rows are measured up from the bottom edge: at a height of 844 the strip area starts at
    // 728 and the tabs at 684. The panel takes what is left below the top bar, less a gap of 8.
    const CGFloat stripTop = height - kStripHeight - 20;
    const CGFloat tabsTop = stripTop - kTabRowHeight;
    const CGFloat canvasTop = kTopBarY + kTopBarHeight;
    auto panel = std::make_shared<SpiralCanvasPanelView>(CGRect{{0, canvasTop}, {width, tabsTop - canvasTop - 8}});
    panel->setBackgroundColor(UIColor::make(0.11, 0.11, 0.12, 1));
    panel->setClipsToBounds(true);

    const CGFloat tabWidth = width / 3;
    auto spiral = makeTab({{0, tabsTop}, {tabWidth, kTabRowHeight}}, "Spiral");
    auto border = makeTab({{tabWidth, tabsTop}, {tabWidth, kTabRowHeight}}, "Border");
    auto wings = makeTab({{2 * tabWidth, tabsTop}, {tabWidth, kTabRowHeight}}, "Wings");
    connect(*spiral.button, weak, &SpiralViewController::spiralBtnPressed);
    connect(*border.button, weak, &SpiralViewController::BorderBtnPressed);
    connect(*wings.button, weak, &SpiralViewController::wingBtnPressed);

    // The strip gives up 8 of its 96 points as a gap under the tabs, so its bottom edge stays 20
    // above the screen's.
    auto strip = std::make_shared<SpiralContentCollectionView>(CGRect{{0, stripTop + 8}, {width, kStripHeight - 8}});
    strip->setBackgroundColor(UIColor::clear());

    installScreen(*this, root, {panel, close, compare, save, spiral.button, border.button, wings.button, strip});
    // The strip is built in code, so its nib set-up has to be called by hand.
    strip->awakeFromNib();

    // The outlets are filled before loadView returns, because viewDidLoad already asks for the
    // panel and the first layout for the tabs and the strip.
    spiralLabel = spiral.label;
    borderLabel = border.label;
    wingLabel = wings.label;
    spiralUnderLineView = spiral.underline;
    borderUnderLineView = border.underline;
    wingUnderLineView = wings.underline;
    canvasPanelView = panel;
    saveButton = save;
    spiralCV = strip;

    // The catalogue's answer may come after the screen is gone: it holds the screen weakly.
    DataManager::shared().setDataUpdateCallBack(
        [weak](DataManager::Models models) {
            if (auto screen = weak.lock()) screen->updateMetaDataModels(models);
        },
        DataType::Spiral);
    // The fetch starts after the callback is in place, so an answer that comes at once still finds
    // it.
    DataManager::shared().fetchRemoteData(DataType::Spiral);
}

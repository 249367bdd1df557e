// The scene "EditingViewController" of storyboard "Editing": the object-removal screen's
// layout, with its outlets and actions connected.

#include "Src/ObjectRemoval/EditingViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Shell/ScreenLayout.h"

UISTORYBOARD_SCENE("Editing", "EditingViewController", EditingViewController);

namespace {

using Action = void (EditingViewController::*)(UIControl&);

constexpr CGFloat kToolBarHeight = 90;
constexpr CGFloat kModeRowHeight = 52;
constexpr CGFloat kApplyRowHeight = 56;
constexpr CGFloat kToolSide = 52;

}  // namespace

void EditingViewController::loadView() {
    using namespace ScreenLayout;
    auto root = makeScreenRoot();
    const CGFloat width = root->bounds().size.width;
    const CGFloat height = root->bounds().size.height;
    std::weak_ptr<EditingViewController> weak = self();

    // Top bar: back, undo, compare, redo, save.
    auto back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*back, weak, &EditingViewController::backButtonPressed);
    auto undo = makeButton({{width / 2 - 86, kTopBarY + 5}, {40, 40}}, "Undo_deactive");
    connect(*undo, weak, &EditingViewController::undoButtonPressed);
    auto compare = makeButton(centerBarButtonFrame(width), "Compare");
    compare->addTarget([weak](UIControl&) { if (auto s = weak.lock()) s->beginCompare(); }, UIControlEventTouchDown);
    compare->addTarget([weak](UIControl&) { if (auto s = weak.lock()) s->endCompare(); }, UIControlEventTouchUpInside);
    // Every other way the touch can end restores too, so the original never stays shown.
    compare->addTarget([weak](UIControl&) { if (auto s = weak.lock()) s->endCompareOutside(); },
                       UIControlEventTouchDragOutside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    auto redo = makeButton({{width / 2 + 46, kTopBarY + 5}, {40, 40}}, "Redo_deactive");
    connect(*redo, weak, &EditingViewController::redoButtonPressed);
    auto save = makeTitledButton(trailingBarButtonFrame(width), "Save");
    connect(*save, weak, &EditingViewController::saveButtonPressed);
    save->autoresizingMask = flexible(UIViewAutoresizingFlexibleLeftMargin);

    // The canvas panel between the bars, with the zoom badge and the fit button over it.
    const CGFloat canvasTop = kTopBarY + kTopBarHeight;
    const CGFloat canvasBottom = height - kToolBarHeight - kModeRowHeight - kApplyRowHeight;
    auto panel = std::make_shared<CanvasPanelView>(CGRect{{0, canvasTop}, {width, canvasBottom - canvasTop}});
    panel->autoresizingMask = flexible(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The scroll view inside does not clip, so the zoomed picture would run under the bars.
    panel->setClipsToBounds(true);
    auto badge = std::make_shared<UIView>(CGRect{{width / 2 - 45, canvasTop + 12}, {90, 40}});
    badge->setBackgroundColor(UIColor::white(0, 0.6));
    auto badgeLabel = std::make_shared<UILabel>(CGRect{{0, 0}, {90, 40}});
    badgeLabel->setText("100%");
    badgeLabel->setTextAlignment(NSTextAlignment::center);
    badgeLabel->setTextColor(UIColor::white());
    badgeLabel->setFont(UIFont::boldSystemFont(15));
    badge->addSubview(badgeLabel);
    auto fit = makeButton({{width - 52, canvasBottom - 52}, {40, 40}}, "Fit_deactive");
    connect(*fit, weak, &EditingViewController::imageFitButtonPressed);
    // Over the canvas opposite the fit button rather than in the tool bar: the clone-stamp bar
    // replaces the tool bar, and the clone variant of the brush popup must stay reachable.
    auto brushSettings = makeButton({{12, canvasBottom - 52}, {40, 40}}, "BrushSetting");
    connect(*brushSettings, weak, &EditingViewController::brushSettingButtonPressed);

    // Apply row, mode row, separator and the tool bar at the bottom.
    auto apply = makeButton({{width / 2 - 70, canvasBottom + 8}, {140, 40}}, "apply");
    connect(*apply, weak, &EditingViewController::applyButtonPressed);
    auto mode = ModeSelectionPanel::loadFromNib();
    mode->setFrame({{(width - mode->bounds().size.width) / 2, canvasBottom + kApplyRowHeight + 8},
                    mode->bounds().size});
    auto separator = std::make_shared<UIView>(CGRect{{width / 2 - 20, height - kToolBarHeight - 6}, {40, 4}});
    separator->setBackgroundColor(UIColor::named("#BFBFBF"));
    auto toolBar = std::make_shared<UIView>(CGRect{{0, height - kToolBarHeight}, {width, kToolBarHeight}});
    toolBar->setBackgroundColor(UIColor::make(0.09, 0.09, 0.10, 1));
    const std::pair<const char*, Action> tools[] = {
        {"Quick_active", &EditingViewController::quickButtonPressed},
        {"Brush", &EditingViewController::brushButtonPressed},
        {"Lasso", &EditingViewController::lassoButtonPressed},
        {"Eraser_deactive", &EditingViewController::eraseButtonPressed},
        {"CloneStamp", &EditingViewController::cloneStampButtonPressed},
    };
    std::vector<std::shared_ptr<UIButton>> toolButtons;
    const CGFloat slot = width / 5;
    for (std::size_t i = 0; i < 5; ++i) {
        auto button = makeButton({{slot * static_cast<CGFloat>(i) + (slot - kToolSide) / 2, (kToolBarHeight - kToolSide) / 2},
                                  {kToolSide, kToolSide}},
                                 tools[i].first);
        connect(*button, weak, tools[i].second);
        toolBar->addSubview(button);
        toolButtons.push_back(button);
    }
    // Not placed in the layout: the model removal goes through the apply button.
    auto modelApply = makeButton({{0, 0}, {0, 0}}, "");
    modelApply->setHidden(true);
    connect(*modelApply, weak, &EditingViewController::mlApplyButtonPressed);

    installScreen(*this, root,
                  {panel, badge, fit, brushSettings, back, undo, compare, redo, save, apply, mode, separator, toolBar,
                   modelApply});

    seperatorView = separator;
    containerView = panel;
    zoomView = badge;
    zoomViewLabel = badgeLabel;
    hiddenView = toolBar;
    brushSettingsButton = brushSettings;
    undoButton = undo;
    redoButton = redo;
    imageFitButton = fit;
    quickButton = toolButtons[0];
    brushButton = toolButtons[1];
    lassoButton = toolButtons[2];
    eraseButton = toolButtons[3];
    saveButton = save;
    applyButton = apply;
    inpaintButton = modelApply;
    modeSelectionPanel = mode;
}

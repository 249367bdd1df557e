// The refine screen's layout: close, undo, redo, compare and Done along the top, the canvas
// between the bars, the eraser and restore tools with the size and offset sliders below.

#include "Src/BackgroundErase/EditImageBackgroundVC.h"

#include <string>
#include <utility>
#include <vector>

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UISlider.h"
#include "Src/BackgroundErase/EraseCanvasView.h"
#include "Src/Shell/ScreenLayout.h"

namespace {

using namespace ScreenLayout;

constexpr CGFloat kToolRowHeight = 76;
constexpr CGFloat kSliderRowHeight = 44;
constexpr CGFloat kBottomMargin = 24;
constexpr CGFloat kToolSide = 52;
// The middle of the slider's 0 to 1 range. It is set while the view is built, so setupUI finds it
// and the label starts at 50.
constexpr float kStartOffset = 0.5f;

// A titled slider row: name on the left, slider in the middle, percent on the right.
struct SliderRow {
    // The row holds the other two as subviews; they are returned separately so that loadView can
    // connect the slider and store both as outlets.
    std::shared_ptr<UIView> row;
    std::shared_ptr<UISlider> slider;
    std::shared_ptr<UILabel> percent;
};

SliderRow makeSliderRow(CGFloat y, CGFloat width, const std::string& name) {
    SliderRow result;
    result.row = std::make_shared<UIView>(CGRect{{0, y}, {width, kSliderRowHeight}});
    result.row->autoresizingMask = flexible(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto title = makeLabel({{16, 0}, {64, kSliderRowHeight}}, name, NSTextAlignment::left);
    // The slider fills what the title and percent leave. At a width of 375 it is 227 wide and runs
    // from 84 to 311, 8 points short of the percent label, which spans 319 to 359.
    result.slider = std::make_shared<UISlider>(CGRect{{84, 7}, {width - 84 - 64, 30}});
    result.slider->setMinimumValue(0);
    result.slider->setMaximumValue(1);
    result.slider->minimumTrackTintColor = UIColor::named("BaseAccentColor");
    result.slider->autoresizingMask = flexible(UIViewAutoresizingFlexibleWidth);
    // The text stays empty until setupUI writes the slider's starting value into it.
    result.percent = makeLabel({{width - 56, 0}, {40, kSliderRowHeight}}, "", NSTextAlignment::right);
    result.percent->autoresizingMask = flexible(UIViewAutoresizingFlexibleLeftMargin);
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{title, result.slider, result.percent})
        result.row->addSubview(view);
    return result;
}

}  // namespace

void EditImageBackgroundVC::loadView() {
    auto root = makeScreenRoot();
    const CGFloat width = root->bounds().size.width;
    const CGFloat height = root->bounds().size.height;
    // The controls are given a weak reference because the screen owns its view tree; a strong one
    // would form a cycle and keep the closed screen alive.
    std::weak_ptr<EditImageBackgroundVC> weak = self();

    // Top bar: close, undo, compare, redo, Done.
    auto cross = makeButton(leadingBarButtonFrame(), "Cross");
    connect(*cross, weak, &EditImageBackgroundVC::crossBtnPressed);
    // Undo and redo mirror each other around the middle: undo covers 86 to 46 points left of it,
    // redo 46 to 86 points right.
    auto undo = makeButton({{width / 2 - 86, kTopBarY + 5}, {40, 40}}, "Undo_deactive");
    connect(*undo, weak, &EditImageBackgroundVC::undoBtnPressed);
    auto compare = makeButton(centerBarButtonFrame(width), "Compare");
    connect(*compare, weak, &EditImageBackgroundVC::prsentViewBtnPressed);
    // Compare works while it is held: touching down shows the preview and lifting the finger
    // inside the button hides it.
    connect(*compare, weak, &EditImageBackgroundVC::compareDownButtonPressed, UIControlEventTouchDown);
    connect(*compare, weak, &EditImageBackgroundVC::compareUpButtonPressed, UIControlEventTouchUpInside);
    // Every other way the touch can end restores too, so the preview never stays shown.
    connect(*compare, weak, &EditImageBackgroundVC::compareDragOutsideButtonPressed,
            UIControlEventTouchDragOutside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    auto redo = makeButton({{width / 2 + 46, kTopBarY + 5}, {40, 40}}, "Redo_deactive");
    connect(*redo, weak, &EditImageBackgroundVC::redoBtnPressed);
    auto done = makeTitledButton(trailingBarButtonFrame(width), "Done");
    done->autoresizingMask = flexible(UIViewAutoresizingFlexibleLeftMargin);
    connect(*done, weak, &EditImageBackgroundVC::doneBtnPressed);

    // The canvas between the top bar and the controls.
    const CGFloat controlsHeight = kToolRowHeight + 2 * kSliderRowHeight + kBottomMargin;
    const CGFloat canvasTop = kTopBarY + kTopBarHeight;
    // The controls take 76 + 2 * 44 + 24 = 188 points. On a root 800 high the canvas ends at 612,
    // the tools start there, the slider rows follow at 688 and 732, and the last ends at 776,
    // above the 24-point margin.
    const CGFloat canvasBottom = height - controlsHeight;
    auto canvas = std::make_shared<EraseCanvasView>(CGRect{{0, canvasTop}, {width, canvasBottom - canvasTop}});
    // The canvas alone has a flexible height, while the rows below have a flexible top margin. A
    // taller screen therefore enlarges the canvas and leaves the controls at the bottom.
    canvas->autoresizingMask = flexible(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    // The two tools, the eraser active.
    auto tools = std::make_shared<UIView>(CGRect{{0, canvasBottom}, {width, kToolRowHeight}});
    tools->autoresizingMask = flexible(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // The starting pictures are the ones eraserBtnPressed sets, so the row looks as if the eraser
    // had just been tapped.
    auto eraser = makeButton({{width / 2 - kToolSide - 24, 4}, {kToolSide, kToolSide}}, "Eraser_active.png");
    connect(*eraser, weak, &EditImageBackgroundVC::eraserBtnPressed);
    auto restore = makeButton({{width / 2 + 24, 4}, {kToolSide, kToolSide}}, "restore.png");
    connect(*restore, weak, &EditImageBackgroundVC::restoreBtnPressed);
    // Each title is 40 points wider than its button and starts 20 points before it, which centres
    // the text below. Its top at 56 is the button's lower edge, 4 + 52.
    auto eraserTitle =
        makeLabel({{width / 2 - kToolSide - 44, 56}, {kToolSide + 40, 18}}, "Erase", NSTextAlignment::center);
    auto restoreTitle = makeLabel({{width / 2 + 4, 56}, {kToolSide + 40, 18}}, "Restore", NSTextAlignment::center);
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{eraser, restore, eraserTitle, restoreTitle})
        tools->addSubview(view);

    SliderRow size = makeSliderRow(canvasBottom + kToolRowHeight, width, "Size");
    connect(*size.slider, weak, &EditImageBackgroundVC::sizeSliderBtnPressed, UIControlEventValueChanged);
    SliderRow offset = makeSliderRow(canvasBottom + kToolRowHeight + kSliderRowHeight, width, "Offset");
    offset.slider->setValue(kStartOffset);
    connect(*offset.slider, weak, &EditImageBackgroundVC::offsetSliderBtnPressed, UIControlEventValueChanged);

    installScreen(*this, root, {canvas, cross, undo, compare, redo, done, tools, size.row, offset.row});

    // The outlets have to be filled before loadView returns, because viewDidLoad runs next and
    // stops without the canvas, the sliders and the percent labels.
    crossBtnOutlet = cross;
    sizePercent = size.percent;
    // The two Active outlets name the same buttons as eraserBtnOutlet and restoreBtnOutlet.
    // Switching tools changes a button's picture, not the button.
    eraserBtnActive = eraser;
    restoreBtnActive = restore;
    offsetPercent = offset.percent;
    offsetSlider = offset.slider;
    sizeSlider = size.slider;
    eraserBtnOutlet = eraser;
    restoreBtnOutlet = restore;
    presentViewBtnOutlet = compare;
    // This is the view that canvas() returns, and with it the target of the drawing gesture, the
    // sliders and the tools.
    containerView = canvas;
    redoBtnOutlet = redo;
    undoBtnOutlet = undo;
    doneBtnOutlet = done;
}

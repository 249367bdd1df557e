/*
 * Builds the popup that offers three clone types and the hint bubble that tells the user how to
 * reach it. Both contents are registered as nib factories, and the two make functions embed them
 * in new rounded views. In the popup a row press goes through its button method to report, which
 * tells the delegate. The check marks are separate: they start hidden, and markSelectedType shows
 * the one for the current type.
 */
#include "Src/ObjectRemoval/ModeView.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIImpactFeedbackGenerator.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/ObjectRemoval/NibButtonBar.h"
#include "Src/Shell/Outlet.h"

namespace {

constexpr CGSize kPopupSize{230, 180};

struct Choice {
    const char* title;
    const char* picture;
};

// One row per clone type: its picture, its title and a hidden check mark on the right.
std::vector<std::shared_ptr<UIView>> makePopup(UIResponder* owner) {
    auto content = std::make_shared<UIView>(CGRect{{0, 0}, kPopupSize});
    content->setBackgroundColor(UIColor::make(0.13, 0.13, 0.14, 0.97));
    content->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Only a ModeView owner gets outlets and working rows; with any other owner the content is
    // still built, but its buttons do nothing.
    auto* popup = dynamic_cast<ModeView*>(owner);
    std::weak_ptr<ModeView> weak;
    if (popup) weak = std::static_pointer_cast<ModeView>(popup->shared());
    // The order matters: the row number also selects the action in the lambda and the outlet for
    // the check mark below.
    const Choice choices[] = {{"Classic", "CloneClassic"}, {"Slide Back", "CloneSlideBack"}, {"Texture", "CloneTexture"}};
    // Three rows share the height of 180, so each is 60 high.
    const CGFloat rowHeight = kPopupSize.height / 3;
    std::vector<std::shared_ptr<UIImageView>> marks;
    for (int row = 0; row < 3; ++row) {
        const CGFloat y = rowHeight * row;
        // Takes row by value, since the loop variable is gone by the time of a press, and the
        // popup weakly, since the popup holds the button.
        auto action = [weak, row] {
            auto self = weak.lock();
            if (!self) return;
            if (row == 0) self->classicBtnPressed();
            else if (row == 1) self->slideBtnPressed();
            else self->textureBtnPressed();
        };
        auto button = makePictureButton({{0, y}, {kPopupSize.width, rowHeight}}, "", action);
        button->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth);
        auto icon = std::make_shared<UIImageView>(UIImage::named(choices[row].picture));
        // Centred in the row: (60 - 32) / 2 puts the icon 14 below the row's top.
        icon->setFrame({{14, y + (rowHeight - 32) / 2}, {32, 32}});
        auto title = std::make_shared<UILabel>(CGRect{{58, y}, {120, rowHeight}});
        title->setText(choices[row].title);
        title->setTextColor(UIColor::white());
        title->setFont(UIFont::systemFont(16));
        auto mark = std::make_shared<UIImageView>(UIImage::named("CloneTypeCheck"));
        // Starts at 230 - 38 = 192 and is 22 wide, so it ends 16 short of the right edge; the
        // flexible left margin keeps that distance when the popup is wider.
        mark->setFrame({{kPopupSize.width - 38, y + (rowHeight - 22) / 2}, {22, 22}});
        mark->setHidden(true);
        mark->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleLeftMargin);
        // The button covers the whole row and goes in first, so the icon, title and mark are drawn
        // above it.
        for (const auto& view : std::vector<std::shared_ptr<UIView>>{button, icon, title, mark}) content->addSubview(view);
        marks.push_back(mark);
    }
    if (popup) {
        // The content view keeps the marks alive, as the local vector ends with this function.
        popup->selectedClassicView = marks[0];
        popup->selectedSlideView = marks[1];
        popup->selectedTextureView = marks[2];
    }
    return {content};
}

// Needs no owner, because the hint has no outlets or actions. The label leaves 10 at the sides and
// 4 above and below within the 272 x 52 bubble.
std::vector<std::shared_ptr<UIView>> makeHint(UIResponder*) {
    auto bubble = std::make_shared<UIView>(CGRect{{0, 0}, {272, 52}});
    bubble->setBackgroundColor(UIColor::named("BaseAccentColor"));
    bubble->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto text = std::make_shared<UILabel>(CGRect{{10, 4}, {252, 44}});
    text->setText("Long press the marker to change the clone type");
    text->numberOfLines = 2;
    text->setTextAlignment(NSTextAlignment::center);
    text->setTextColor(UIColor::white());
    text->setFont(UIFont::systemFont(14));
    bubble->addSubview(text);
    return {bubble};
}

// Both factories are registered while this constant is initialised, so their names are known
// before either make function looks them up.
const bool registered = (UINib::registerNib("ModeView", makePopup), UINib::registerNib("LabelTextView", makeHint), true);

}  // namespace

std::shared_ptr<ModeView> ModeView::make(const CGRect& frame) {
    // Created as a shared_ptr before embedding, because makePopup calls shared() on its owner.
    auto popup = std::make_shared<ModeView>(frame);
    embedNibContent(*popup, "ModeView");
    popup->layer()->setCornerRadius(10);
    popup->setClipsToBounds(true);
    // The haptic marks the popup opening, not the pick.
    UIImpactFeedbackGenerator(UIImpactFeedbackStyle::heavy).impactOccurred();
    return popup;
}

// Shows one mark and hides none, so it suits a newly made popup; a second call with another type
// would leave two marks visible.
void ModeView::markSelectedType(CloneStampModel::CloneStampType type) {
    switch (type) {
        case CloneStampModel::CloneStampType::Classic:
            requireOutlet(selectedClassicView, "ModeView", "selectedClassicView")->setHidden(false);
            break;
        case CloneStampModel::CloneStampType::SlideBack:
            requireOutlet(selectedSlideView, "ModeView", "selectedSlideView")->setHidden(false);
            break;
        case CloneStampModel::CloneStampType::Texture:
            requireOutlet(selectedTextureView, "ModeView", "selectedTextureView")->setHidden(false);
            break;
    }
}

// With no delegate left the pick is dropped, and the popup neither closes itself nor moves the
// check mark.
void ModeView::report(ModelType type) {
    if (auto delegate = modelViewDelegate.lock()) delegate->cloneTypeSelected(type);
}

void ModeView::classicBtnPressed() { report(ModelType::classic); }

void ModeView::slideBtnPressed() { report(ModelType::slideBack); }

void ModeView::textureBtnPressed() { report(ModelType::texture); }

std::shared_ptr<LabelTextView> LabelTextView::make(const CGRect& frame) {
    auto hint = std::make_shared<LabelTextView>(frame);
    embedNibContent(*hint, "LabelTextView");
    hint->layer()->setCornerRadius(8);
    hint->setClipsToBounds(true);
    return hint;
}

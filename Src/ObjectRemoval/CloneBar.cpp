/*
 * Builds a row of four buttons through a registered nib maker and turns taps into delegate calls
 * and changed pictures. make embeds the row that makeBar produces, and makeBar fills the bar's
 * button fields on the way. The press handlers tell the delegate first, then put the plain
 * pictures back and mark their own button, so at most one button looks selected.
 */
#include "Src/ObjectRemoval/CloneBar.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINib.h"
#include "Src/ObjectRemoval/NibButtonBar.h"

namespace {

constexpr CGSize kBarSize{375, 90};
constexpr CGFloat kButtonSide = 56;

std::vector<std::shared_ptr<UIView>> makeBar(UIResponder* owner) {
    // With an owner of another type, or none, the row is still made, but its taps do nothing and
    // no button fields are filled.
    auto* bar = dynamic_cast<CloneBar*>(owner);
    std::weak_ptr<CloneBar> weak;
    if (bar) weak = std::static_pointer_cast<CloneBar>(bar->shared());
    auto row = makeButtonRow(kBarSize, kButtonSide, UIColor::make(0.09, 0.09, 0.10, 1),
                             {{"BackBG", [weak] { if (auto b = weak.lock()) b->backBtnPressed(); }},
                              {"Mirroring", [weak] { if (auto b = weak.lock()) b->mirrorBtnPressed(); }},
                              {"Brush", [weak] { if (auto b = weak.lock()) b->brushBtnPressed(); }},
                              {"RestoreBG", [weak] { if (auto b = weak.lock()) b->restoreBtnPressed(); }}});
    if (bar) {
        // The indices follow the order of the list above, so a button moved there has to be moved
        // here as well.
        bar->backBtn = row.buttons[0];
        bar->mirroringBtn = row.buttons[1];
        bar->brushBtn = row.buttons[2];
        bar->restoreBtn = row.buttons[3];
    }
    return {row.content};
}

// The flag exists for its initializer: the comma expression registers the nib during static
// initialization and then yields true.
const bool registered = (UINib::registerNib("CloneBar", makeBar), true);

}  // namespace

std::shared_ptr<CloneBar> CloneBar::make(const CGRect& frame) {
    auto bar = std::make_shared<CloneBar>(frame);
    embedNibContent(*bar, "CloneBar");
    bar->setClipsToBounds(true);
    bar->layer()->setCornerRadius(8);
    return bar;
}

// Has the effect of a brush tap made from code, but the pictures change before the delegate is
// told.
void CloneBar::selectBrush() {
    resetButtonImages();
    setNormalPicture(brushBtn, "CloneBar", "brushBtn", "Brush Selected");
    if (auto delegate = cloneBarDelegate.lock()) delegate->didTapBrush();
}

// Back has no selected picture, so this leaves the four buttons plain.
void CloneBar::backBtnPressed() {
    if (auto delegate = cloneBarDelegate.lock()) delegate->didTapBack();
    resetButtonImages();
}

void CloneBar::mirrorBtnPressed() {
    if (auto delegate = cloneBarDelegate.lock()) delegate->didTapMirroring();
    // The reset has to come before the mark; the other way round it would put the plain picture
    // back.
    resetButtonImages();
    setNormalPicture(mirroringBtn, "CloneBar", "mirroringBtn", "Mirroring Selected");
}

void CloneBar::brushBtnPressed() {
    if (auto delegate = cloneBarDelegate.lock()) delegate->didTapBrush();
    resetButtonImages();
    setNormalPicture(brushBtn, "CloneBar", "brushBtn", "Brush Selected");
}

void CloneBar::restoreBtnPressed() {
    if (auto delegate = cloneBarDelegate.lock()) delegate->didTapRestore();
    resetButtonImages();
    setNormalPicture(restoreBtn, "CloneBar", "restoreBtn", "RestoreBG Selected");
}

void CloneBar::resetButtonImages() {
    setNormalPicture(backBtn, "CloneBar", "backBtn", "BackBG");
    setNormalPicture(mirroringBtn, "CloneBar", "mirroringBtn", "Mirroring");
    setNormalPicture(brushBtn, "CloneBar", "brushBtn", "Brush");
    setNormalPicture(restoreBtn, "CloneBar", "restoreBtn", "RestoreBG");
}

/*
 * Builds the row of four mirror buttons and passes their presses on to a delegate. The row is
 * registered as a nib factory, make embeds it in a new view, and the factory connects the buttons
 * to that view. A press only informs the delegate; the pictures change through showSelection and
 * resetButtonImages.
 */
#include "Src/ObjectRemoval/MirroView.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINib.h"
#include "Src/ObjectRemoval/NibButtonBar.h"

namespace {

constexpr CGSize kChooserSize{375, 70};
constexpr CGFloat kButtonSide = 50;

std::vector<std::shared_ptr<UIView>> makeChooser(UIResponder* owner) {
    auto* chooser = dynamic_cast<MirroView*>(owner);
    // The button actions hold the view weakly, since it holds the buttons and strong references
    // would form a cycle. With an owner of another type the pointer stays empty and presses do
    // nothing.
    std::weak_ptr<MirroView> weak;
    if (chooser) weak = std::static_pointer_cast<MirroView>(chooser->shared());
    auto row = makeButtonRow(kChooserSize, kButtonSide, UIColor::make(0.13, 0.13, 0.14, 0.96),
                             {{"NoneBG", [weak] { if (auto m = weak.lock()) m->noneBtnPressed(); }},
                              {"HorizontalBG", [weak] { if (auto m = weak.lock()) m->horizontalBtnPressed(); }},
                              {"VerticalBG", [weak] { if (auto m = weak.lock()) m->verticalBtnPressed(); }},
                              {"DiagonalBG", [weak] { if (auto m = weak.lock()) m->diagonalBtnPressed(); }}});
    if (chooser) {
        // The indexes follow the order of the list above, so the two must change together.
        chooser->noneBtn = row.buttons[0];
        chooser->horizontalBtn = row.buttons[1];
        chooser->verticalBtn = row.buttons[2];
        chooser->diagonalBtn = row.buttons[3];
    }
    return {row.content};
}

// Initialising this constant registers the factory; the comma expression merely supplies a value
// for it.
const bool registered = (UINib::registerNib("MirrorView", makeChooser), true);

}  // namespace

std::shared_ptr<MirroView> MirroView::make(const CGRect& frame) {
    // The view must already belong to a shared_ptr when its content is embedded, because the
    // factory calls shared() on it.
    auto chooser = std::make_shared<MirroView>(frame);
    embedNibContent(*chooser, "MirrorView");
    chooser->setClipsToBounds(true);
    // Comes after embedding, which fills the button outlets used here.
    chooser->resetButtonImages();
    return chooser;
}

// The flips combine: vertical alone picks the vertical button, and both together pick the diagonal
// one.
void MirroView::showSelection(bool isVerticallyFlip, bool isHorizontallyFlip) {
    if (!isVerticallyFlip && !isHorizontallyFlip)
        setNormalPicture(noneBtn, "MirroView", "noneBtn", "NoneSelected");
    else if (isVerticallyFlip && !isHorizontallyFlip)
        setNormalPicture(verticalBtn, "MirroView", "verticalBtn", "VerticalSelected");
    else if (!isVerticallyFlip && isHorizontallyFlip)
        setNormalPicture(horizontalBtn, "MirroView", "horizontalBtn", "HorizontalSelected");
    else
        setNormalPicture(diagonalBtn, "MirroView", "diagonalBtn", "DiagonalSelected");
}

void MirroView::noneBtnPressed() {
    if (auto delegate = mirrorDelegate.lock()) delegate->didSelectNone();
}

void MirroView::horizontalBtnPressed() {
    if (auto delegate = mirrorDelegate.lock()) delegate->didSelectHorizontal();
}

void MirroView::verticalBtnPressed() {
    if (auto delegate = mirrorDelegate.lock()) delegate->didSelectVertical();
}

void MirroView::diagonalBtnPressed() {
    if (auto delegate = mirrorDelegate.lock()) delegate->didSelectDiagonal();
}

// showSelection does not clear an earlier choice, so call this first when the selection changes.
void MirroView::resetButtonImages() {
    setNormalPicture(noneBtn, "MirroView", "noneBtn", "NoneBG");
    setNormalPicture(horizontalBtn, "MirroView", "horizontalBtn", "HorizontalBG");
    setNormalPicture(verticalBtn, "MirroView", "verticalBtn", "VerticalBG");
    setNormalPicture(diagonalBtn, "MirroView", "diagonalBtn", "DiagonalBG");
}

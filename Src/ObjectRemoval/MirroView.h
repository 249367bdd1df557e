#pragma once
// The mirror chooser of the clone stamp: none, horizontal, vertical or diagonal.

#include "Platform/UIKit/UIView.h"

#include <memory>

class UIButton;

class MirrorDelegate {
public:
    virtual ~MirrorDelegate() = default;
    virtual void didSelectNone() = 0;
    virtual void didSelectHorizontal() = 0;
    virtual void didSelectVertical() = 0;
    virtual void didSelectDiagonal() = 0;
};

class MirroView : public UIView {
public:
    // Loads the nib "MirrorView"; the view exists only in code.
    static std::shared_ptr<MirroView> make(const CGRect& frame);
    explicit MirroView(const CGRect& frame) : UIView(frame) {}

    std::weak_ptr<UIButton> noneBtn;
    std::weak_ptr<UIButton> horizontalBtn;
    std::weak_ptr<UIButton> verticalBtn;
    std::weak_ptr<UIButton> diagonalBtn;
    std::weak_ptr<MirrorDelegate> mirrorDelegate;

    // Gives the button of the current flips its selected picture, leaving the others.
    void showSelection(bool isVerticallyFlip, bool isHorizontallyFlip);
    void markSelectedMirror(bool isVerticallyFlip, bool isHorizontallyFlip) {
        showSelection(isVerticallyFlip, isHorizontallyFlip);
    }
    void noneBtnPressed();
    void horizontalBtnPressed();
    void verticalBtnPressed();
    void diagonalBtnPressed();
    void resetButtonImages();
};

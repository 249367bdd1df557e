#pragma once
// The tool bar that replaces the main one while the clone stamp is active: back, mirroring,
// clone brush and restore brush. The selected button shows its "Selected" picture.

#include "Platform/UIKit/UIView.h"

#include <memory>

class UIButton;

class CloneBarDelegate {
public:
    virtual ~CloneBarDelegate() = default;
    virtual void didTapBack() = 0;
    virtual void didTapMirroring() = 0;
    virtual void didTapBrush() = 0;
    virtual void didTapRestore() = 0;
};

class CloneBar : public UIView {
public:
    // Loads the nib "CloneBar"; the view exists only in code.
    static std::shared_ptr<CloneBar> make(const CGRect& frame);
    explicit CloneBar(const CGRect& frame) : UIView(frame) {}

    std::weak_ptr<UIButton> backBtn;
    std::weak_ptr<UIButton> mirroringBtn;
    std::weak_ptr<UIButton> brushBtn;
    std::weak_ptr<UIButton> restoreBtn;
    std::weak_ptr<CloneBarDelegate> cloneBarDelegate;

    void selectBrush();
    void backBtnPressed();
    void mirrorBtnPressed();
    void brushBtnPressed();
    void restoreBtnPressed();
    void resetButtonImages();
};

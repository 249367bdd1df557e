#pragma once
// The save confirmation's card: a check-mark animation over a label, loaded from the
// nib "SaveSuccessView" and filling the view with rounded corners.

#include "Platform/UIKit/UIView.h"

#include <memory>

class UIImageView;
class UILabel;

class SaveSuccessView : public UIView {
public:
    static std::shared_ptr<SaveSuccessView> make(const CGRect& frame);
    explicit SaveSuccessView(const CGRect& frame) : UIView(frame) {}

    // The nib's top view, the visible card.
    std::shared_ptr<UIView> view;
    std::weak_ptr<UIImageView> doneImageView;
    std::weak_ptr<UILabel> modifyLabel;

private:
    void loadFromNib();
};

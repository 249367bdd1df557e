#pragma once
// The clone-type popup: classic, slide back or texture. It opens with one heavy haptic and
// tells its delegate of a pick; the owner closes it.

#include "Platform/UIKit/UIView.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/ObjectRemoval/ModelType.h"

#include <memory>

class UIImageView;

class ModelViewDelegate {
public:
    virtual ~ModelViewDelegate() = default;
    virtual void cloneTypeSelected(ModelType type) = 0;
};

class ModeView : public UIView {
public:
    // Loads the nib "ModeView" into a new popup of the frame.
    static std::shared_ptr<ModeView> make(const CGRect& frame);
    explicit ModeView(const CGRect& frame) : UIView(frame) {}

    std::weak_ptr<UIImageView> selectedClassicView;
    std::weak_ptr<UIImageView> selectedTextureView;
    std::weak_ptr<UIImageView> selectedSlideView;
    std::weak_ptr<ModelViewDelegate> modelViewDelegate;

    void markSelectedType(CloneStampModel::CloneStampType type);
    void classicBtnPressed();
    void slideBtnPressed();
    void textureBtnPressed();

private:
    void report(ModelType type);
};

// The bubble of the clone stamp's first-use hint; text and look come from its nib.
class LabelTextView : public UIView {
public:
    static std::shared_ptr<LabelTextView> make(const CGRect& frame);
    explicit LabelTextView(const CGRect& frame) : UIView(frame) {}
};

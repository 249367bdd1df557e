#pragma once
// The refine screen ("EditImageBackground" / "EditImageBackgroundVC"), shown over full screen:
// an eraser and a restore brush on the person mask, brush size and offset sliders, a
// press-and-hold compare with the preview picture, Done and close. The canvas is the
// EraseCanvasView outlet; the screen only wires it up and collects the result.

#include <memory>

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImpactFeedbackGenerator.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/BackgroundErase/EditImageBackgroundDelegate.h"

class EraseCanvasView;
class UIButton;
class UIControl;
class UIGestureRecognizer;
class UILabel;
class UISlider;

class EditImageBackgroundVC : public UIViewController {
public:
    // Outlets, weak.
    std::weak_ptr<UIButton> crossBtnOutlet;
    std::weak_ptr<UILabel> sizePercent;
    std::weak_ptr<UIButton> eraserBtnActive;
    std::weak_ptr<UIButton> restoreBtnActive;
    std::weak_ptr<UILabel> offsetPercent;
    std::weak_ptr<UISlider> offsetSlider;
    std::weak_ptr<UISlider> sizeSlider;
    std::weak_ptr<UIButton> eraserBtnOutlet;
    std::weak_ptr<UIButton> restoreBtnOutlet;
    std::weak_ptr<UIButton> presentViewBtnOutlet;
    std::weak_ptr<EraseCanvasView> containerView;
    std::weak_ptr<UIButton> redoBtnOutlet;
    std::weak_ptr<UIButton> undoBtnOutlet;
    std::weak_ptr<UIButton> doneBtnOutlet;

    std::weak_ptr<EditImageBackgroundDelegate> delegate;
    // Shown in place of the canvas while compare is held; may be absent.
    UIImageRef previewImage;
    // The picture whose mask is refined, upright at scale 1; required.
    UIImageRef image;
    // White where removed, black where kept; absent means nothing removed yet.
    UIImageRef mask;

    void loadView() override;
    void viewDidLoad() override;

    virtual void setupGesture();
    virtual void handleTouchWithGesture(UIGestureRecognizer& gesture);
    virtual void setupUI();
    virtual void crossBtnPressed(UIControl& sender);
    virtual void doneBtnPressed(UIControl& sender);
    virtual void undoBtnPressed(UIControl& sender);
    virtual void redoBtnPressed(UIControl& sender);
    virtual void prsentViewBtnPressed(UIControl& sender);
    virtual void restoreBtnPressed(UIControl& sender);
    virtual void eraserBtnPressed(UIControl& sender);
    virtual void sizeSliderBtnPressed(UIControl& sender);
    virtual void offsetSliderBtnPressed(UIControl& sender);
    virtual void generateHaptic(UIImpactFeedbackStyle style);
    virtual void showPreview(bool show);
    virtual void compareDownButtonPressed(UIControl& sender);
    virtual void compareUpButtonPressed(UIControl& sender);
    virtual void compareDragOutsideButtonPressed(UIControl& sender);

    // Opens the refine screen over the presenter, as every editor does.
    static std::shared_ptr<EditImageBackgroundVC> present(UIViewController& presenter, const UIImageRef& image,
                                                          const UIImageRef& mask, const UIImageRef& previewImage,
                                                          const std::shared_ptr<EditImageBackgroundDelegate>& delegate);

private:
    std::shared_ptr<EditImageBackgroundVC> self();
    std::shared_ptr<EraseCanvasView> canvas() const;
};

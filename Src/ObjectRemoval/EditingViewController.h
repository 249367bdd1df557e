/*
 * Declares one object that receives the callbacks of the canvas panel, engines, undo store, popups
 * and photo library, and holds the state they share. A removal starts with an ImageAndMask read
 * from the canvas, passes through performInpaint to one of two engines, and returns through
 * inpaintedImage or failRemoval. Steps in the history return through didRestoreState. loadView
 * fills the outlets, so it has to run before viewDidLoad and the set-up methods. The selected
 * tool, the engine mode and the running flag decide what a button press does.
 */
#pragma once
// The object-removal screen: the picture on the mask canvas inside the zoomable panel, the
// tool bar (quick, brush, lasso, eraser, clone stamp), undo and redo, fit, compare, apply,
// save and back, and the basic/advanced switch. It owns the patch engine and the undo
// store and uses the shared model manager for the advanced mode.

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImpactFeedbackGenerator.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Inference/ImageInpaint.h"
#include "Src/Inference/InpaintingModelManager.h"
#include "Src/ObjectRemoval/BrushSettingViewController.h"
#include "Src/ObjectRemoval/CanvasPanelView.h"
#include "Src/ObjectRemoval/CloneBar.h"
#include "Platform/Photos/PHChange.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/ObjectRemoval/EditingViewControllerDelegate.h"
#include "Src/ObjectRemoval/InpaintModeType.h"
#include "Src/ObjectRemoval/MirroView.h"
#include "Src/ObjectRemoval/ModeSelectionPanel.h"
#include "Src/ObjectRemoval/ModeView.h"
#include "Src/ObjectRemoval/OperationType.h"
#include "Src/ObjectRemoval/UndoRedoWrapper.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The header only holds pointers and references to these, so declaring them is enough; a source
// file that uses their members includes the full headers.
class ExportManager;
class PHAsset;
class ProgressShowViewController;
class UIButton;
class UIControl;
class UIImageView;
class UILabel;
struct Notification;

// The delegate roles are handed out as casts of self(), so the screen must be created as a
// shared_ptr. A new role needs its base class here and its assignment in wireDelegates or next to
// the object that reports to it.
class EditingViewController : public UIViewController,
                              public ObjectRemovalEditorEntry,
                              public InpaintDelegate,
                              public PHPhotoLibraryChangeObserver,
                              public CanvasPanelViewDelegate,
                              public UndoRedoWrapperDelegate,
                              public BrushSettingViewControllerDelegate,
                              public BackEraseExportViewControllerDelegate,
                              public DimBackgroundProtocol,
                              public InpaintingModelManagerDelegate,
                              public ModeSelectionPanelDelegate,
                              public ModelViewDelegate,
                              public CloneBarDelegate,
                              public MirrorDelegate {
public:
    // Picture and mask from one read-back, kept together so that the marks belong to that picture.
    // Either may be null.
    struct ImageAndMask {
        UIImageRef image;
        UIImageRef maskImage;
    };

    EditingViewController();
    ~EditingViewController() override;

    // Outlets (weak unless marked strong).
    std::weak_ptr<UIView> seperatorView;
    // The view tree owns the panel. Code that cannot go on without it uses requireContainer, and
    // code that can uses drawingView and tests for null.
    std::weak_ptr<CanvasPanelView> containerView;
    std::weak_ptr<UIView> zoomView;
    std::weak_ptr<UILabel> zoomViewLabel;
    std::weak_ptr<UIView> hiddenView;
    // Held strongly because it is made at the first save and used again; null until then.
    std::shared_ptr<UIView> backgroundViewForSaveVC;
    std::weak_ptr<UIButton> brushSettingsButton;
    std::weak_ptr<UIButton> undoButton;
    std::weak_ptr<UIButton> redoButton;
    std::weak_ptr<UIButton> imageFitButton;
    std::shared_ptr<UIButton> backGroundBtn;
    std::weak_ptr<UIButton> quickButton;
    std::weak_ptr<UIButton> brushButton;
    std::weak_ptr<UIButton> lassoButton;
    std::weak_ptr<UIButton> eraseButton;
    std::weak_ptr<UIButton> saveButton;
    std::weak_ptr<UIButton> applyButton;
    std::shared_ptr<UIButton> inpaintButton;
    // Must be connected by the time viewDidLoad runs, which stops the program if it is null.
    std::shared_ptr<ModeSelectionPanel> modeSelectionPanel;
    std::shared_ptr<UIImageView> triangleView;
    std::shared_ptr<LabelTextView> labelView;
    std::shared_ptr<UndoRedoWrapper> undoRedoWrapper;
    // The asset modify-original writes into and whether it has gone; the two fields are the watch's.
    const std::shared_ptr<OriginalAssetWatch> original = std::make_shared<OriginalAssetWatch>();
    // An alias, not a copy: writing it changes the watch's field. It has to stay declared after
    // original, because members are initialised in declaration order and this one binds to the
    // object original points to. That pointer is const, so the alias cannot be left behind by a
    // replacement.
    std::shared_ptr<PHAsset>& originalPhAsset = original->originalPhAsset;
    std::shared_ptr<ExportManager> exportManager;
    // Passed to the brush popup with opacityValue each time it opens, so that its sliders start
    // from the current settings.
    float brushSliderValue = 0.5f;
    std::shared_ptr<ImageInpaint> inpainter;
    // Null until the first run that shows progress; after that it keeps pointing at the latest
    // progress screen even when that is no longer up. Test presentingViewController to learn
    // whether it is showing.
    std::shared_ptr<ProgressShowViewController> progressShowController;
    // Bound in the same way as originalPhAsset and under the same order rule. It is atomic because
    // the watch is also called on the photo library's queue.
    std::atomic<bool>& isAssetDeleted = original->isAssetDeleted;
    // Change it through selectOperation, which also updates the canvas mode and the buttons that
    // depend on the tool. Starting at quick means that the apply button starts hidden.
    OperationType currentlySelectedOperation = OperationType::quick;
    // The picture as it was handed in. Compare shows it and the history starts from it, so it must
    // not be replaced by a removal's result.
    UIImageRef originalImage;
    // Holds a value only from the start of a compare to its end. Empty tells endCompare that there
    // is nothing to put back.
    std::optional<ImageAndMask> dataForInPaint;
    // When true, the next undo calls restoreFromHistory in place of a step back. Choosing quick
    // raises it, and saving a state or using that undo lowers it.
    std::optional<bool> isBlankStateSaved;
    // Read at the moment a removal starts, so a change of mode during a run affects the next one
    // only.
    InpaintModeType inpaintModeType = InpaintModeType::basic;
    std::shared_ptr<InpaintingModelManager> inpaintingModelManager;
    std::shared_ptr<ModeView> modelViewBg;
    std::shared_ptr<CloneBar> cloneBarBg;
    std::shared_ptr<MirroView> mirrorBG;
    double opacityValue = 1.0;

    // Whether a removal is running: a second one waits until the first has been applied.
    bool isRemovalRunning() const { return removalRunning_; }

    // Set-up.
    void loadView() override;
    void viewDidLoad() override;
    virtual void setupEditor();
    virtual void wireDelegates();
    virtual void saveBaseUndoState();
    void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override;

    // Button actions.
    virtual void quickButtonPressed(UIControl& sender);
    virtual void brushButtonPressed(UIControl& sender);
    virtual void lassoButtonPressed(UIControl& sender);
    virtual void eraseButtonPressed(UIControl& sender);
    virtual void cloneStampButtonPressed(UIControl& sender);
    virtual void brushSettingButtonPressed(UIControl& sender);
    virtual void undoButtonPressed(UIControl& sender);
    virtual void redoButtonPressed(UIControl& sender);
    virtual void imageFitButtonPressed(UIControl& sender);
    virtual void applyButtonPressed(UIControl& sender);
    virtual void mlApplyButtonPressed(UIControl& sender);
    virtual void basicModeSelected(UIControl& sender);
    virtual void saveButtonPressed(UIControl& sender);
    virtual void backButtonPressed(UIControl& sender);
    // Has to be followed by endCompare or endCompareOutside, or the original stays on the canvas
    // in place of the edited picture.
    virtual void beginCompare();
    virtual void endCompare();
    virtual void endCompareOutside();
    virtual void buttonActionWithSender(UIControl& sender);
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

    // Clone stamp entry, hint and type popup.
    virtual void showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& markerFrame);
    virtual void showCloneHint();

    // Removal dispatch and tool-bar state.
    void performInpaint();
    // With a read-back the caller already made.
    void performInpaint(const std::optional<ImageAndMask>& pair);
    void inpaintWithPatchEngine(const UIImageRef& image, const UIImageRef& mask);
    void inpaintWithModel(const UIImageRef& image, const UIImageRef& mask);
    void finishModelInpaint(const UIImageRef& result);
    void completeProgress();
    void showProgressScreen(bool withPercent = true);
    void saveUndoState();
    void saveUndoState(const std::optional<ImageAndMask>& pair);
    // A null mask means that the canvas is asked, not that the mask is empty. Callers that already
    // hold a mask should pass it to avoid the read-back.
    bool isMaskEmpty(const UIImageRef& mask = nullptr);
    std::optional<ImageAndMask> currentImageAndMask();
    void selectOperation(OperationType operation);
    void resetToolButtons();
    // Without a known answer for the mask they read the canvas back themselves.
    void updateEraseButton(std::optional<bool> maskEmpty = std::nullopt);
    void updateApplyButton(std::optional<bool> maskEmpty = std::nullopt);
    void updateUndoButton();
    void updateRedoButton();
    void updateBrushSettingButton();
    void updateUndoRedoButtons();
    void presentBrushSettings();
    void presentExportSheet();
    void playImpactFeedback(UIImpactFeedbackStyle style);

    // Results and history.
    void handleStrokeEnded();
    void applyInpaintResult(const std::shared_ptr<MTKDrawingView>& drawingView, const UIImageRef& image);
    void restoreFromHistory();

    // Engine mode and model download.
    void switchInpaintMode(InpaintModeType mode, std::function<void(bool)> completion);
    void startModelDownload();

    // The original asset's watch: on activation, and on the library's queue for a change.
    void becomeActive(const Notification& notification);
    void checkOriginalAsset() { original->checkOriginalAsset(); }
    // Forwards to the watch and touches no view, since UIKit views may only be used on the main
    // thread.
    void photoLibraryDidChange(const PHChange& change) override { original->photoLibraryDidChange(change); }

    // InpaintDelegate
    void setProgress(float progress) override;
    // Reached from the patch engine as its delegate, and called directly when a model run delivers
    // a picture.
    void inpaintedImage(const UIImageRef& image) override;

    // CanvasPanelViewDelegate
    void strokeDidEnd() override { handleStrokeEnded(); }
    void setFitButtonActive(bool active) override;
    void zoomDidChange(float percent) override;
    void setZoomLabelVisible(bool visible) override;
    void dismissMirrorAndHints() override;
    void dismissHints() override;

    // UndoRedoWrapperDelegate
    void undoAvailabilityDidChange() override { updateUndoRedoButtons(); }
    // Undo and redo in the store lead to the same restore that undoButtonPressed calls directly
    // when isBlankStateSaved is true.
    void didRestoreState() override { restoreFromHistory(); }

    // BrushSettingViewControllerDelegate
    void brushSizeDidChange(float value) override;
    void opacityDidChange(float value) override;

    // BackEraseExportViewControllerDelegate and DimBackgroundProtocol
    void didSelectSaveAsCopy() override;
    void didSelectModifyOriginal() override;
    void didSelectShare() override;
    void hideDimBackground() override;

    // InpaintingModelManagerDelegate
    void downloadProgressDidChange(int percent) override;
    void modelDownloadDidFail() override;
    void modelDownloadDidStart() override {}
    void modelDownloadDidSucceed() override;
    void noInternetConnection() override;
    void notEnoughStorage() override;
    // Nothing to do at either end: inpaintWithModel raises the progress screen itself, and the
    // completion it passes carries the outcome.
    void inpaintingDidStart() override {}
    void inpaintingDidFinish() override {}

    // ModeSelectionPanelDelegate
    void modeSelected(bool advanced, std::function<void(bool)> completion) override;

    // ModelViewDelegate
    void cloneTypeSelected(ModelType type) override;

    // CloneBarDelegate
    void didTapBack() override;
    void didTapMirroring() override;
    void didTapBrush() override;
    void didTapRestore() override;

    // MirrorDelegate
    void didSelectNone() override;
    void didSelectHorizontal() override;
    void didSelectVertical() override;
    void didSelectDiagonal() override;

protected:
    std::shared_ptr<EditingViewController> self();
    std::shared_ptr<CanvasPanelView> requireContainer() const;
    std::shared_ptr<MTKDrawingView> drawingView() const;
    std::shared_ptr<UIView> rootView();
    void removeHints();
    void setMirrorFlips(bool horizontal, bool vertical);
    void presentSimpleAlert(const std::string& title, const std::string& message);
    // Either this or failRemoval has to be reached after each started run, since these are what
    // lower removalRunning_.
    void finishRemoval();
    void failRemoval();
    void stopObserving();
    void requestAdvancedMode(std::function<void(bool)> completion, int attemptsLeft);
    std::optional<std::pair<UIImageRef, UIImageRef>> exportCanvas();

private:
    // A plain bool, unlike the asset flag, so code on a worker queue must move to the main queue
    // before changing it, as finishModelInpaint does for failRemoval.
    bool removalRunning_ = false;
    bool observing_ = false;
};

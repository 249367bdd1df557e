/*
 * Declares the controller that holds one background-blur edit and receives the answers of its
 * slider, refine screen, export sheet, media picker and the photo library. A photo enters through
 * setInputImage, or with its mask through setProjectModel, and the edit itself lives in
 * projectModel. loadView builds the views and fills the weak outlets, so these are empty until it
 * has run. A repicked photo goes through generateMaskForPickedPhoto to applyPickedPhotoMask, and
 * maskPending_ marks the time in between.
 */
#pragma once
// The background-blur editor: the person stays sharp while a slider sets how much the
// background behind is blurred; compare, refine the mask, pick another photo and save.

#include <memory>
#include <vector>

#include "Platform/Photos/PHChange.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/BackgroundErase/EditImageBackgroundDelegate.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurCanvasContainerView.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurProjectModel.h"
#include "Src/BlurAndDoubleExposure/RefineScreen.h"
#include "Src/Inference/MaskGenerator.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/DimBackgroundProtocol.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/MediaPickerPresenter.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Shell/UISliderWithLabel.h"

// Forward declarations are enough here, because the class holds these types only through shared or
// weak pointers or takes them by reference.
class ExportManager;
class UIButton;
class UIControl;
class UILabel;
struct Notification;

// An instance has to be owned by a shared_ptr: loadView passes self() on, and the button actions
// reach the controller through a weak pointer made from it.
class BackgroundBlurEditingVC : public UIViewController,
                                public BackgroundBlurEditorEntry,
                                public UISliderWithLabelDelegate,
                                public EditImageBackgroundDelegate,
                                public DimBackgroundProtocol,
                                public BackEraseExportViewControllerDelegate,
                                public MediaPickerDelegate,
                                public PHPhotoLibraryChangeObserver {
public:
    BackgroundBlurEditingVC();
    ~BackgroundBlurEditingVC() override;

    // Outlets.
    std::weak_ptr<BackgroundBlurCanvasContainerView> canvasView;
    // loadView assigns the outlets from local shared pointers that end with that method, so an
    // outlet lives only as long as its view does. Lock and test it before use.
    std::weak_ptr<UISliderWithLabel> sliderWithLabel;
    std::weak_ptr<UIButton> repickerButton;
    std::weak_ptr<UIButton> shareButtonButton;
    std::weak_ptr<UIButton> saveButtonButton;
    std::weak_ptr<UIButton> maskEditButton;
    std::weak_ptr<UIButton> backButton;
    std::weak_ptr<UIButton> compareButton;
    std::weak_ptr<UILabel> headerTitle;

    std::shared_ptr<ExportManager> exportManager;
    UIImageRef originalImage;
    std::shared_ptr<UIView> backgroundViewForSaveVC;
    std::shared_ptr<BackgroundBlurProjectModel> projectModel;
    std::shared_ptr<MaskGenerator> maskGenerator;
    std::shared_ptr<ExportManager> sharePresenter;
    std::shared_ptr<MediaPickerPresenter> mediaPickerPresenter;
    // The asset modify-original writes into, and whether it has gone.
    const std::shared_ptr<OriginalAssetWatch> original = std::make_shared<OriginalAssetWatch>();

    // The watch pointer is const and is never replaced; only its contents change, so whoever
    // shares the watch sees the same asset as the editor.
    std::shared_ptr<PHAsset> originalPhAsset() const { return original->asset(); }
    // A snapshot only: the asset can still disappear between this check and a write to it.
    bool isAssetDeleted() const { return original->isAssetDeleted.load(); }
    // A repicked photo's mask is being made: a second repick and the refine screen wait.
    bool isMaskPending() const { return maskPending_; }

    // Entry of the landing screen.
    void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override;
    // BackgroundBlurProjectModel stops the program on a null photo or mask, so both must be
    // present by the time a model is made from them.
    void setProjectModel(const UIImageRef& image, const UIImageRef& mask) override;

    void loadView() override;
    void viewDidLoad() override;

    // Actions.
    virtual void beforePressed(UIControl& sender);
    virtual void afterPressed(UIControl& sender);
    virtual void restoreEditedImage();
    virtual void saveBtnPressed(UIControl& sender);
    virtual void maskEditBtnPressed(UIControl& sender);
    virtual void imageRepickPressed(UIControl& sender);
    virtual void sharePressed(UIControl& sender);
    virtual void backBtnPressed(UIControl& sender);
    virtual void willResignActive(const Notification& notification);
    virtual void willAssignActive(const Notification& notification);
    virtual void hideCompareImage();
    virtual void presentExportSheet();
    virtual void presentPhotoPicker();

    // The refine screen's answer; the cut-out is not used. Only the project the screen was
    // opened for takes it.
    void didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) override;

    // blurValue is kept in these same slider units; the factor that turns them into pixels belongs
    // to the Metal canvas.
    void sliderValueDidChange(float value) override;
    void hideDimBackground() override;
    void didSelectSaveAsCopy() override;
    void didSelectModifyOriginal() override;
    void didSelectShare() override;
    void didFinishPickingWithMedia(const std::vector<std::shared_ptr<PickerMedia>>& media) override;
    // Photos may deliver library changes off the main thread, so work on views has to move there
    // first.
    void photoLibraryDidChange(const PHChange& change) override;

    // Photo and asset travel with the request, so the answer arrives with the pair its mask was
    // made for.
    void generateMaskForPickedPhoto(const UIImageRef& photo, const std::shared_ptr<PHAsset>& asset);
    // A project model cannot be made from a null mask, so error and mask both need a look before
    // the new photo replaces the old project.
    void applyPickedPhotoMask(const UIImageRef& photo, const std::shared_ptr<PHAsset>& asset, const UIImageRef& mask,
                              std::optional<MaskGenerator::MaskGeneratorError> error);

    std::shared_ptr<BackgroundBlurEditingVC> self();

private:
    // Gives an owning pointer where canvasView is only weak, so the canvas cannot go away while
    // the caller uses it.
    std::shared_ptr<BackgroundBlurCanvasContainerView> requireCanvas() const;
    std::shared_ptr<BackgroundBlurProjectModel> requireModel() const;
    // Can be null, as the Metal canvas gives no image when its compositing pipeline is missing.
    UIImageRef renderedImage() const;

    // Has to return to false on failure as well as success; left true, it would block repicking
    // and refining for good.
    bool maskPending_ = false;
    // Ties a refine answer to its project. Without that, a mask refined for the old photo could
    // land on a newly picked one.
    RefineRequest<BackgroundBlurProjectModel> refine_;
};

/*
 * Gathers in one object the callbacks of landing screen, chooser, canvas, slider, mask editor,
 * export sheet, picker and photo library. Views are held weakly as outlets, while the helpers and
 * the project model are shared pointers, several of them null until viewDidLoad or a first use.
 * The state that spans several callbacks is projectModel, pickerShouldReplace and maskPending_.
 */
#pragma once
// The double-exposure editor: an overlay picture blended into the person of the photo, moved,
// pinched and turned on the canvas, faded with a slider, chosen from the catalogue or the
// library; the photo can be replaced, the mask refined, and the result saved.

#include <memory>
#include <vector>

#include "Platform/Photos/PHChange.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/BackgroundErase/EditImageBackgroundDelegate.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoCanvasContainerView.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoModel.h"
#include "Src/BlurAndDoubleExposure/OverlayCollectionView.h"
#include "Src/BlurAndDoubleExposure/RefineScreen.h"
#include "Src/Inference/MaskGenerator.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/DimBackgroundProtocol.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/MediaPickerPresenter.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Services/MetaDataModel.h"
#include "Src/Shell/UISliderWithLabel.h"

// Used here only through pointers and references, so just the source file needs the full types.
class ExportManager;
class ProgressShowViewController;
class Reachability;
class UIButton;
class UIControl;
struct Notification;

// Must be owned by a shared_ptr before viewDidLoad: self() casts shared_from_this(), and that
// pointer is handed out as the delegate of the subviews.
class DoubleExpoVC : public UIViewController,
                     public DoubleExposureEditorEntry,
                     public OverlayCollectionViewDelegate,
                     public DoubleExpoCanvasContainerDelegate,
                     public UISliderWithLabelDelegate,
                     public EditImageBackgroundDelegate,
                     public BackEraseExportViewControllerDelegate,
                     public DimBackgroundProtocol,
                     public MediaPickerDelegate,
                     public PHPhotoLibraryChangeObserver {
public:
    // Tells the picker's answer where to go: originalImage leads to a new mask and project, and
    // any other value, none included, is treated as an overlay.
    enum class ReplaceMode { none = 0, originalImage = 1, overlayImage = 2 };

    DoubleExpoVC();
    ~DoubleExpoVC() override;

    // Outlets can be empty. Code that cannot go on without one uses requireOutlet, which the
    // reload paths avoid by locking and skipping.
    std::weak_ptr<UISliderWithLabel> uiSliderWithLabel;
    std::weak_ptr<OverlayCollectionView> overlayCollectionView;
    std::weak_ptr<DoubleExpoCanvasContainerView> canvasContainerView;
    std::weak_ptr<UIButton> saveButton;
    std::weak_ptr<UIButton> compareButton;
    std::weak_ptr<UIButton> changePhotoButton;
    std::weak_ptr<UIButton> editMaskButton;

    // Null until a photo is first replaced; kept so that applyReplacedMask can complete it.
    std::shared_ptr<ProgressShowViewController> progressShowController;
    std::shared_ptr<MaskGenerator> maskGenerator;
    // Made in viewDidLoad, so presentPhotoPicker must not run earlier.
    std::shared_ptr<MediaPickerPresenter> mediaPickerPresenter;
    ReplaceMode pickerShouldReplace = ReplaceMode::none;
    std::shared_ptr<ExportManager> exportManager;
    // Null until the first save; hideDimBackground stops in fatalError before that.
    std::shared_ptr<UIView> backgroundViewForSaveVC;
    std::shared_ptr<Reachability> reachability;
    // Set by setInputImage and left alone when the photo is replaced; the photo being edited is
    // the one in projectModel.
    UIImageRef originalImage;
    // The asset modify-original writes into, and whether it has gone.
    const std::shared_ptr<OriginalAssetWatch> original = std::make_shared<OriginalAssetWatch>();
    // Entry 0 is null once the list is set up, so catalogue models start at 1, which is also the
    // index selected at first.
    std::vector<std::shared_ptr<DoubleExpoMetaDataModel>> metaDataModels;
    int selectedOverlayImageIndex = 1;
    // Replaced by a new object along with the photo, so a pointer kept from earlier may refer to a
    // finished edit.
    std::shared_ptr<DoubleExpoModel> projectModel;

    std::shared_ptr<PHAsset> originalPhAsset() const { return original->asset(); }
    // Loaded atomically, as Photos may report library changes on a thread other than the main one.
    bool isAssetDeleted() const { return original->isAssetDeleted.load(); }
    bool isMaskPending() const { return maskPending_; }
    std::shared_ptr<DoubleExpoVC> self();

    // Entry of the landing screen.
    void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override;
    void setProjectModel(const UIImageRef& original, const UIImageRef& mask, const UIImageRef& overlay) override;

    void loadView() override;
    void viewDidLoad() override;

    virtual void setupOverlayModels(const std::vector<std::shared_ptr<MetaDataModel>>& models);
    virtual void reloadOverlayChooser();
    void setupReachability();
    void applyOverlayImage(const UIImageRef& picture);
    void presentPhotoPicker();
    void replaceOriginalImage(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset);
    // Second half of replaceOriginalImage, to be run on the main queue; either an error or a null
    // mask counts as failure.
    void applyReplacedMask(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset, const UIImageRef& mask,
                           std::optional<MaskGenerator::MaskGeneratorError> error);
    void showProgressScreen();
    void setViewInteraction(bool enabled);

    // Actions.
    virtual void backButtonPressed(UIControl& sender);
    virtual void changeOriginalImageButtonPressed(UIControl& sender);
    virtual void editMaskButtonPressed(UIControl& sender);
    virtual void saveButtonPressed(UIControl& sender);
    virtual void beforeAction(UIControl& sender);
    virtual void afterAction(UIControl& sender);
    // Sets a fixed state and does not toggle, so calling it when nothing is being compared does no
    // harm.
    virtual void restoreEditedImage();
    virtual void willResignActive(const Notification& notification);
    virtual void willAssignActive(const Notification& notification);

    void didSelectOverlay(int row, const std::shared_ptr<ImageModel>& model) override;
    void setUserInteraction(bool enabled) override { setViewInteraction(enabled); }
    void sliderValueDidChange(float value) override;
    void didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) override;
    void didSelectSaveAsCopy() override;
    void didSelectModifyOriginal() override;
    void didSelectShare() override;
    void hideDimBackground() override;
    void didFinishPickingWithMedia(const std::vector<std::shared_ptr<PickerMedia>>& media) override;
    void photoLibraryDidChange(const PHChange& change) override;

private:
    std::shared_ptr<DoubleExpoCanvasContainerView> requireCanvas() const;
    std::shared_ptr<DoubleExpoModel> requireModel() const;

    // True from replaceOriginalImage until applyReplacedMask, whether the mask succeeds or fails.
    bool maskPending_ = false;
    RefineRequest<DoubleExpoModel> refine_;
};

#pragma once
// The change-background editor: the person cut out of the picture, shown over a background
// the user picks (transparent, a catalogue picture by category, or a library photo); either
// layer can be moved, pinched and turned, the cut-out refined by hand, and the result saved,
// written into the original or shared.

#include "Platform/Photos/PHChange.h"
#include "Platform/UIKit/IndexPath.h"
#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/BackgroundErase/ChangeBackground/LabelModel.h"
#include "Src/BackgroundErase/EditImageBackgroundDelegate.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/DimBackgroundProtocol.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Shell/PickerFlowLayout.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CustomCell;
class ExportManager;
class LabelContentCollectionView;
class MetaDataModel;
class OverlayView;
class PHAsset;
class PHObjectChangeDetails;
class Reachability;
class RemoveBackgroundMetaDataModel;
class UIButton;
class UIControl;
class UIImageView;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIRotationGestureRecognizer;
struct Notification;

class BackgroundEditingViewController : public UIViewController,
                                        public ChangeBackgroundEditorEntry,
                                        public DimBackgroundProtocol,
                                        public EditImageBackgroundDelegate,
                                        public LabelDelegate,
                                        public BackEraseExportViewControllerDelegate,
                                        public UICollectionViewDataSource,
                                        public PickerFlowLayout,
                                        public UIGestureRecognizerDelegate,
                                        public UIImagePickerControllerDelegate,
                                        public PHPhotoLibraryChangeObserver {
public:
    using ImageMap = std::map<std::shared_ptr<RemoveBackgroundMetaDataModel>, UIImageRef>;

    BackgroundEditingViewController();
    ~BackgroundEditingViewController() override;

    bool isFirstTime = true;
    UIImageRef overlayImage;
    UIImageRef previewImage;
    UIImageRef backgroundImage;
    UIImageRef finalImage;
    UIImageRef currentMaskImage;
    UIImageRef originalImage;
    // The asset modify-original writes into and whether it has gone; the two fields are the watch's.
    const std::shared_ptr<OriginalAssetWatch> original = std::make_shared<OriginalAssetWatch>();
    std::shared_ptr<PHAsset>& originalPhAsset = original->originalPhAsset;
    std::weak_ptr<UIView> containerView;
    std::shared_ptr<UIImageView> transparentView;
    std::shared_ptr<UIImageView> canvasView;
    std::shared_ptr<OverlayView> overlayView;
    std::string labelName = "Basic";
    std::shared_ptr<UIView> backgroundViewForSaveVC;
    std::weak_ptr<LabelContentCollectionView> labelCollectionView;
    std::weak_ptr<UIButton> saveButton;
    std::weak_ptr<UICollectionView> backgroundCollectionView;
    std::string labelNameForCellBox = "Basic";
    std::vector<std::shared_ptr<RemoveBackgroundMetaDataModel>> displayCollectionViewMetaDataModel{nullptr, nullptr};
    std::map<std::string, std::vector<std::shared_ptr<RemoveBackgroundMetaDataModel>>> metaDataModels;
    ImageMap imageModelMap;
    IndexPath selectedIndex{2, 0};
    CGPoint initialOverlayCenter{0, 0};
    CGPoint initialBackgroundCenter{0, 0};
    double overlayViewCurrentScale = 1.0;
    double backgroundViewCurrentScale = 1.0;
    std::shared_ptr<ExportManager> exportManager;
    std::atomic<bool>& isAssetDeleted = original->isAssetDeleted;
    std::vector<std::shared_ptr<LabelModel>> cvData;
    std::shared_ptr<Reachability> reachability;
    bool isBackgroundSelected = false;
    std::weak_ptr<UIButton> movableImageButton;

    // Creation and set-up. The storyboard registers the catalogue callback right after making the screen.
    void registerCatalogue();
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override;
    void startMaskGeneration();
    void groupModelsByCategory(const std::vector<std::shared_ptr<MetaDataModel>>& models);
    void setupScreen();
    void setupExportManager();
    void checkFaceInOriginal();
    void setupCategories();
    void fillDisplayList(const std::string& category);
    void showCategory(const std::string& category);
    void setupBackgroundCollectionView();
    void setupGestures();
    void setupReachability();
    // The display list's entry at a row; null for the fixed rows and rows past its end.
    std::shared_ptr<RemoveBackgroundMetaDataModel> displayedItem(int row) const;

    // Layout.
    void layoutEditingViews();
    void createTransparentView();
    void layoutTransparentView();
    void createCanvasView();
    void layoutCanvasView();
    void createOverlayView();
    void layoutOverlayView();
    void setBackgroundImage(const UIImageRef& image);

    // Actions.
    virtual void backButtonPressed(UIControl& sender);
    virtual void saveButtonPressed(UIControl& sender);
    virtual void editImageBtnPressed(UIControl& sender);
    virtual void toggleMovableImagePressed(UIControl& sender);
    void toggleBackgroundSelected();

    // The refine screen's answer.
    void didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) override;

    // The background picker.
    bool isNoneCellSelected() const;
    void requestPhotoAccessAndPick();
    void presentImagePicker();
    void handlePickedImage(const UIImagePickerControllerInfo& info);
    void showUnreadableImageAlert();
    void resetBackgroundSelection();
    void configureCell(UICollectionView& collectionView, CustomCell& cell, const IndexPath& indexPath);
    void handleTap(UICollectionView& collectionView, const IndexPath& indexPath);
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void willDisplay(UICollectionView& collectionView, UICollectionViewCell& cell, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    void imagePickerController(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override;

    // LabelDelegate
    void didSelectLabel(const std::shared_ptr<LabelModel>& model) override;

    // Moving the layers.
    void handlePan(UIPanGestureRecognizer& recognizer);
    void handlePinch(UIPinchGestureRecognizer& recognizer);
    void handleRotate(UIRotationGestureRecognizer& recognizer);
    bool gestureRecognizer(UIGestureRecognizer& recognizer, UIGestureRecognizer& other) override;

    // Saving, sharing and watching the original.
    void beginExport();
    void presentExportSheet();
    void didSelectSaveAsCopy() override;
    void didSelectModifyOriginal() override;
    void didSelectShare() override;
    void hideDimBackground() override;
    // On the library's queue.
    void photoLibraryDidChange(const PHChange& change) override { original->photoLibraryDidChange(change); }
    void becomeActive(const Notification& notification);
    void checkOriginalAsset() { original->checkOriginalAsset(); }

protected:
    std::shared_ptr<BackgroundEditingViewController> self();
    std::shared_ptr<UIView> requireContainer() const;
    void composeCutout(const UIImageRef& mask);
    void composePendingCutout();
    void stopObserving();

private:
    // Where the current pan has already moved its layer to, so that a pinch starting
    // meanwhile cannot move it back.
    CGPoint lastPanTranslation_{0, 0};
    bool observingLibrary_ = false;
    // A mask that arrived while the application was in the background, composed on activation.
    UIImageRef pendingMask_;
    // The background picker's cells and spacing.
    CGSize itemSize(const IndexPath& indexPath) override;
    PickerSpacing pickerSpacing() const override;
};

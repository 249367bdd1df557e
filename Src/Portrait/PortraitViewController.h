#pragma once
// The portrait editor: the canvas panel with the framed person, the frame and gradient
// pickers, the invert switch, refine, save (copy, modify the original, share) and back.
// It draws nothing itself: it wires the pickers to the canvas and renders the result.

#include "Platform/Photos/PHChange.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/BackgroundErase/EditImageBackgroundDelegate.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/DimBackgroundProtocol.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Portrait/PortraitAssetCollectionView.h"
#include "Src/Portrait/PortraitColorCollectionView.h"

#include <atomic>
#include <memory>

class ExportManager;
class PortraitCanvasPanelView;
class Reachability;
class UIButton;
class UIControl;
class UISwitch;

class PortraitViewController : public UIViewController,
                               public PortraitEditorEntry,
                               public PortraitAssetCVDelegate,
                               public PortraitColorCVDelegate,
                               public EditImageBackgroundDelegate,
                               public BackEraseExportViewControllerDelegate,
                               public DimBackgroundProtocol,
                               public PHPhotoLibraryChangeObserver {
public:
    ~PortraitViewController() override;

    UIImageRef currentMaskImage;
    std::shared_ptr<Reachability> reachability;
    std::weak_ptr<UIButton> saveButton;
    UIImageRef finalImage;
    // The asset modify-original writes into and whether it has gone; the two fields are the watch's.
    const std::shared_ptr<OriginalAssetWatch> original = std::make_shared<OriginalAssetWatch>();
    std::shared_ptr<PHAsset>& originalPhAsset = original->originalPhAsset;
    std::atomic<bool>& isAssetDeleted = original->isAssetDeleted;
    std::weak_ptr<UISwitch> portraitInvertSwitch;
    std::shared_ptr<UIView> backgroundViewForSaveVC;
    std::weak_ptr<PortraitCanvasPanelView> canvasPanelView;
    UIImageRef originalMaskedImage;
    std::weak_ptr<PortraitColorCollectionView> colorCV;
    std::weak_ptr<PortraitAssetCollectionView> assetCV;
    UIImageRef originalImage;
    std::shared_ptr<ExportManager> exportManager;

    void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override;

    void loadView() override;
    void viewDidLoad() override;
    virtual void setupView();
    virtual void checkFace();
    virtual void setupCollectionViews();
    virtual void setupInvertSwitch();
    virtual void makeExportManager();
    virtual void setupReachability();

    virtual void backButtonPressed(UIControl& sender);
    virtual void saveButtonPressed(UIControl& sender);
    virtual void editButtonPressed(UIControl& sender);
    virtual void invertSwitchPressed(UIControl& sender);
    virtual void openRefineScreen();
    virtual void prepareExport();
    virtual void renderFinalImage();
    virtual void presentExportSheet();

    // The refine screen's answer: the person shows the new cut-out where it stands.
    void didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) override;

    void didSelectGradient(const std::shared_ptr<PortraitColorModel>& model) override;
    void didSelectAsset(const std::shared_ptr<PortraitAssetModel>& model) override;
    void didSelectSaveAsCopy() override;
    void didSelectModifyOriginal() override;
    void didSelectShare() override;
    void hideDimBackground() override;
    void photoLibraryDidChange(const PHChange& change) override;

private:
    std::shared_ptr<PortraitViewController> self() {
        return std::static_pointer_cast<PortraitViewController>(shared_from_this());
    }
    std::shared_ptr<PortraitCanvasPanelView> requirePanel();
};

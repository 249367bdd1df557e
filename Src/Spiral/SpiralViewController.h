/*
 * Puts one controller behind several roles: it receives the picture as an editor entry, and its
 * panel, its picker, the export sheet and the photo library can each call it back through the
 * interface it inherits for them. The on-screen views are held weakly, so the view hierarchy
 * decides how long they live. The picture being edited, the set models and the export manager
 * belong to the controller. The original asset and its deleted flag sit in a separately shared
 * watch, which this class reads through references.
 */
#pragma once
// The spiral editor: the photo with the person between a set's back and front pictures, the
// set picker under the Spiral, Border and Wings tabs, compare, save (copy, modify the
// original, share) and close.

#include "Platform/Photos/PHChange.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/DimBackgroundProtocol.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Spiral/SpiralCanvasPanelView.h"
#include "Src/Spiral/SpiralContentCollectionView.h"

#include <atomic>
#include <memory>
#include <vector>

// Pointers and references are enough for these types, so naming them suffices. OriginalAssetWatch
// has to be complete, because the class creates one and binds to its fields.
class ExportManager;
class MetaDataModel;
class Reachability;
class SpiralMetaDataModel;
class UIButton;
class UIControl;
class UILabel;

class SpiralViewController : public UIViewController,
                             public SpiralEditorEntry,
                             public DimBackgroundProtocol,
                             public BackEraseExportViewControllerDelegate,
                             public SpiralCanvasPanelViewDelegate,
                             public UnderLineDelegate,
                             public SpiralDelegate,
                             public PHPhotoLibraryChangeObserver {
public:
    ~SpiralViewController() override;

    // Each use has to lock the weak pointer first, and gets null once the view is gone or before
    // it has been set.
    std::weak_ptr<UILabel> spiralLabel, borderLabel, wingLabel;
    std::weak_ptr<UIView> spiralUnderLineView, wingUnderLineView, borderUnderLineView;
    UIImageRef finalImage;
    std::weak_ptr<SpiralCanvasPanelView> canvasPanelView;
    // Held strongly, unlike the views above, so it survives being taken off the screen.
    std::shared_ptr<UIView> backgroundViewForSaveVC;
    std::weak_ptr<UIButton> saveButton;
    bool isInitialize = false;
    std::shared_ptr<ExportManager> exportManager;
    std::weak_ptr<SpiralContentCollectionView> spiralCV;
    // The asset modify-original writes into and whether it has gone; the two fields are the watch's.
    const std::shared_ptr<OriginalAssetWatch> original = std::make_shared<OriginalAssetWatch>();
    // Must stay declared after the watch: members are initialized in declaration order, and this
    // binds to a field inside it. The watch pointer is const, so it cannot be reseated and leave
    // the references dangling.
    std::shared_ptr<PHAsset>& originalPhAsset = original->originalPhAsset;
    // Atomic, so one thread may set it while another reads it without a lock.
    std::atomic<bool>& isAssetDeleted = original->isAssetDeleted;
    UIImageRef originalImage;
    std::vector<std::shared_ptr<SpiralMetaDataModel>> metaDataModels;
    std::shared_ptr<Reachability> reachability;

    void setInput(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    virtual void setupEditor();
    virtual void checkFace();
    virtual void setupExportManager();
    void setupReachability();
    // The elements are not of the type metaDataModels holds, so the list cannot be assigned to
    // that field as it is.
    void updateMetaDataModels(const std::vector<std::shared_ptr<MetaDataModel>>& models);

    virtual void spiralBtnPressed(UIControl& sender);
    virtual void BorderBtnPressed(UIControl& sender);
    virtual void wingBtnPressed(UIControl& sender);
    virtual void crossBtnPressed(UIControl& sender);
    virtual void impactFeedback();
    virtual void saveButtonPressed(UIControl& sender);
    virtual void prepareExport();
    void renderFinalImage();
    virtual void presentExportSheet();
    virtual void compareTouchDownButtonPressed(UIControl& sender);
    virtual void compareTouchUpButtonPressed(UIControl& sender);
    virtual void compareDragOutsideButtonPressed(UIControl& sender);

    void didSelectSpiral(const std::shared_ptr<SpiralModel>& model) override;
    void selectTab(int group) override;
    void canvasDidInitialize() override;
    void didSelectSaveAsCopy() override;
    void didSelectModifyOriginal() override;
    void didSelectShare() override;
    void hideDimBackground() override;
    void photoLibraryDidChange(const PHChange& change) override;

private:
    std::shared_ptr<SpiralViewController> self() {
        // Works only while a shared_ptr owns the controller: in the constructor or destructor
        // shared_from_this throws std::bad_weak_ptr.
        return std::static_pointer_cast<SpiralViewController>(shared_from_this());
    }
    // Returns an owning pointer, so the panel cannot be destroyed while the caller still holds the
    // result.
    std::shared_ptr<SpiralCanvasPanelView> requirePanel();
    std::shared_ptr<SpiralContentCollectionView> requirePicker();
    void scrollPickerToGroup(int group);
    // Read on the calling thread (the cache spares a repeat decode), so that a save right
    // after a choice already shows it.
    void showSet(const std::shared_ptr<SpiralModel>& model);
};

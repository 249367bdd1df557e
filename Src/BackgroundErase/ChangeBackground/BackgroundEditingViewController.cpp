// The change-background screen: creation, the cut-out, set-up, the layout of the three
// editing layers, the refine hand-off and closing.

#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionView.h"
#include "Src/BackgroundErase/ChangeBackground/OverlayView.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CustomAlertManager.h"
#include "Src/Shell/Outlet.h"

namespace {

constexpr const char* kOwner = "BackgroundEditingViewController";
// Tab titles in display order. setupScreen fills the picker with "Basic" by the same spelling, so
// the two must change together.
const char* const kCategories[] = {"Basic", "Abstract", "Festive", "Galaxy", "Nature", "Romantic", "Travel"};

// Stops the application when the picture is missing, so callers use the result without a null
// check.
UIImageRef bundlePicture(const std::string& name) {
    auto picture = UIImage::named(name);
    if (!picture) fatalError(name + " is missing from the bundle");
    return picture;
}

// The largest size of the picture's shape inside the box. For 4000 × 3000 in 390 × 600 the width
// ratio 0.0975 is the smaller one, giving 390 × 292.5. A picture without an area takes the whole
// box, which avoids dividing by zero.
CGSize aspectFit(CGSize picture, CGSize box) {
    if (picture.width <= 0 || picture.height <= 0) return box;
    if (box.height / picture.height >= box.width / picture.width)
        return {box.width, picture.height * box.width / picture.width};
    return {picture.width * box.height / picture.height, box.height};
}

// The smallest size of the picture's shape that covers the box: 4000 × 3000 over 390 × 600 gives
// 800 × 600, so one side may stick out.
CGSize aspectFill(CGSize picture, CGSize box) {
    if (picture.width <= 0 || picture.height <= 0) return box;
    if (box.width / picture.width >= box.height / picture.height)
        return {box.width, picture.height * box.width / picture.width};
    return {picture.width * box.height / picture.height, box.height};
}

// The origin turns negative when the size exceeds the bounds, which spreads the overhang evenly on
// both sides.
CGRect centred(CGSize size, const CGRect& bounds) {
    return {{(bounds.size.width - size.width) / 2, (bounds.size.height - size.height) / 2}, size};
}

}  // namespace

BackgroundEditingViewController::BackgroundEditingViewController()
    : backgroundImage(bundlePicture("TransparentImage")) {}

// Must run on an object already owned by a shared_ptr. When it runs before the view is loaded
// there is no picker yet, so showCategory only fills the list and setupScreen reloads the picker
// later.
void BackgroundEditingViewController::registerCatalogue() {
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    auto& catalogue = DataManager::shared();
    // Weak: a closed screen must not be kept alive by the catalogue.
    catalogue.setDataUpdateCallBack(
        [weak](DataManager::Models models) {
            if (auto screen = weak.lock()) screen->groupModelsByCategory(models);
        },
        DataType::RemoveBackground);
    // Requested after the callback is set, so an answer that comes quickly still finds it. The
    // models the catalogue already holds are grouped below without waiting for that answer.
    catalogue.fetchRemoteData(DataType::RemoveBackground);
    groupModelsByCategory(catalogue.modelsForType(DataType::RemoveBackground));
    showCategory(labelName);
}

BackgroundEditingViewController::~BackgroundEditingViewController() {
    // Works with the raw pointer because shared_from_this, and with it self(), no longer functions
    // during destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (reachability) reachability->stopNotifier();
}

std::shared_ptr<BackgroundEditingViewController> BackgroundEditingViewController::self() {
    return std::static_pointer_cast<BackgroundEditingViewController>(shared_from_this());
}

std::shared_ptr<UIView> BackgroundEditingViewController::requireContainer() const {
    return requireOutlet(containerView, kOwner, "containerView");
}

// --- Catalogue lists ---

void BackgroundEditingViewController::groupModelsByCategory(const std::vector<std::shared_ptr<MetaDataModel>>& models) {
    // Rebuilt from nothing at each catalogue answer, so repeated answers do not list an item
    // twice.
    metaDataModels.clear();
    for (const auto& model : models) {
        auto item = std::dynamic_pointer_cast<RemoveBackgroundMetaDataModel>(model);
        // Items of another type or without a category have no tab to appear under and are dropped.
        if (!item || !item->categoryName) continue;
        metaDataModels[*item->categoryName].push_back(item);
    }
    // The list on display still holds the earlier items, so the current category is filled again
    // from the new groups.
    showCategory(labelName);
}

// Rebuilds the picker's rows for one category. Rows 0 and 1 are null slots without a catalogue
// item, so the category's first item is row 2. An unknown category leaves just those two slots.
void BackgroundEditingViewController::fillDisplayList(const std::string& category) {
    // The items are shared with the catalogue groups and outlive this list, so the callbacks set
    // on them are cleared before they leave it.
    for (const auto& item : displayCollectionViewMetaDataModel) {
        if (!item) continue;
        item->downloadCompletion = nullptr;
        item->downloadProgress = nullptr;
    }
    displayCollectionViewMetaDataModel.assign(2, nullptr);
    auto found = metaDataModels.find(category);
    if (found == metaDataModels.end()) return;
    displayCollectionViewMetaDataModel.insert(displayCollectionViewMetaDataModel.end(), found->second.begin(),
                                              found->second.end());
}

void BackgroundEditingViewController::showCategory(const std::string& category) {
    fillDisplayList(category);
    auto picker = backgroundCollectionView.lock();
    if (!picker) return;
    // Reloaded before scrolling so that the scroll works on the new rows; row 0 is present even
    // for an empty category, thanks to the two leading slots.
    picker->reloadData();
    picker->scrollToItem(IndexPath{0, 0}, UICollectionViewScrollPositionCenteredHorizontally, true);
}

// Null means either a row outside the list or one of the two leading slots, so callers must treat
// both as "no catalogue item".
std::shared_ptr<RemoveBackgroundMetaDataModel> BackgroundEditingViewController::displayedItem(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= displayCollectionViewMetaDataModel.size()) return nullptr;
    return displayCollectionViewMetaDataModel[static_cast<std::size_t>(row)];
}

// --- Input and cut-out ---

void BackgroundEditingViewController::setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    // The landing screen hands over nothing when its redraw failed; the screen is then left
    // without a picture rather than given one it cannot show.
    if (!image) return;
    // Both start as the same picture, but only overlayImage is replaced by the cut-out;
    // originalImage stays uncut for the face search, the layout and the refine screen. They are
    // set first because mask generation reads overlayImage.
    overlayImage = image;
    originalImage = image;
    originalPhAsset = asset;
    startMaskGeneration();
}

// The mask may arrive inside this call or later, so the views may not exist yet. In that case
// composeCutout only stores its pictures and createOverlayView shows them.
void BackgroundEditingViewController::startMaskGeneration() {
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    BackgroundEraseModel::generateMask(overlayImage, [weak](const UIImageRef& mask) {
        auto screen = weak.lock();
        if (!screen) return;
        // The cut-out needs the GPU, which a backgrounded application may not use; waiting
        // for the foreground here would block the main thread for good, so defer instead.
        if (UIApplication::shared()->applicationState() == UIApplicationState::background) {
            // Stored before the observer is added, so the notification finds a mask to work on.
            screen->pendingMask_ = mask;
            NotificationCenter::defaultCenter().addObserver(
                std::weak_ptr<void>(screen),
                [weak](const Notification&) {
                    if (auto s = weak.lock()) s->composePendingCutout();
                },
                UIApplicationDidBecomeActiveNotification);
            return;
        }
        screen->composeCutout(mask);
    });
}

void BackgroundEditingViewController::composePendingCutout() {
    // The observer serves one activation only; left in place it would run again each time the
    // application became active.
    NotificationCenter::defaultCenter().removeObserver(this, UIApplicationDidBecomeActiveNotification);
    auto mask = std::move(pendingMask_);
    pendingMask_ = nullptr;
    if (mask) composeCutout(mask);
}

// Takes over the cut-out, mask and preview together or not at all, so the three pictures always
// belong to the same cut.
void BackgroundEditingViewController::composeCutout(const UIImageRef& mask) {
    if (!overlayImage || !mask) return;
    // Without a cut-out the uncut picture stays, and the refine screen gets no mask.
    auto composition = BackgroundEraseModel::composeCutout(overlayImage, mask);
    if (!composition.maskImage) return;
    overlayImage = composition.overlayImage;
    currentMaskImage = composition.maskImage;
    previewImage = composition.previewImage;
    // No new layout is needed, since the cut-out has the same size as the picture it replaces.
    if (overlayView) overlayView->setImage(overlayImage);
}

// --- Set-up ---

void BackgroundEditingViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The landing screen shows it while it prepares the picture.
    ProgressHUD::dismiss();
    // The order matters: the canvas is measured against and inserted into the transparent view,
    // and the overlay is measured against the canvas. setupScreen comes later because it may put a
    // picture on the canvas.
    createTransparentView();
    createCanvasView();
    createOverlayView();
    setupBackgroundCollectionView();
    setupGestures();
    setupExportManager();
    setupScreen();
    setupReachability();
}

void BackgroundEditingViewController::setupExportManager() { exportManager = std::make_shared<ExportManager>(); }

void BackgroundEditingViewController::checkFaceInOriginal() {
    if (!originalImage) return;
    // The face search takes longer than the rest of the opening; it only decides whether a
    // banner shows, so it runs beside the main thread and the screen opens without waiting.
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    // The worker gets its own reference to the picture and never locks the screen, so the screen
    // cannot end up being destroyed on a background thread.
    auto picture = originalImage;
    DispatchQueue::global(DispatchQoS::userInitiated)->async([weak, picture] {
        // Null also covers a face that is found at first but not again in the turned copy, so the
        // banner can show in that case too.
        const bool hasFace = BackgroundEraseModel::cropFace(picture) != nullptr;
        DispatchQueue::main()->async([weak, hasFace] {
            if (!hasFace && !weak.expired()) CustomAlertManager::showFaceNotDetectedAlert();
        });
    });
}

void BackgroundEditingViewController::setupCategories() {
    // Cleared first so that a second call does not double the tabs. The strip receives this list
    // at the first layout.
    cvData.clear();
    for (const char* name : kCategories)
        cvData.push_back(std::make_shared<LabelModel>(std::make_shared<LabelDataModel>(std::string(name))));
}

void BackgroundEditingViewController::setupScreen() {
    checkFaceInOriginal();
    PHPhotoLibrary::shared()->registerChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(self()));
    // Remembers the registration so that stopObserving takes it back once only.
    observingLibrary_ = true;
    setupCategories();
    // Fills the list without showCategory, which would scroll to row 0 with an animation; the
    // picker is reloaded below and placed at selectedIndex instead.
    fillDisplayList("Basic");
    // An empty catalogue leaves the transparent background.
    if (auto item = displayedItem(selectedIndex.row())) {
        if (auto picture = loadFromFile(item->fileUrl, 1)) {
            imageModelMap[item] = picture;
            setBackgroundImage(picture);
        }
    }
    if (auto picker = backgroundCollectionView.lock()) {
        picker->reloadData();
        // Not animated, so the picker opens already at the selected row.
        picker->scrollToItem(selectedIndex, UICollectionViewScrollPositionCenteredHorizontally, false);
    }
}

void BackgroundEditingViewController::setupReachability() {
    if (!reachability) reachability = Reachability::make(DispatchQoS::defaultQoS, nullptr, DispatchQueue::main());
    if (!reachability) return;
    // The screen owns the monitor and the monitor owns this callback; a strong reference would
    // form a cycle and the destructor would never run.
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    reachability->whenReachable = [weak](Reachability& monitor) {
        Log::print(monitor.connection() == Reachability::Connection::wifi ? "Reachable via WiFi"
                                                                          : "Reachable via Cellular");
        auto screen = weak.lock();
        if (!screen) return;
        if (auto picker = screen->backgroundCollectionView.lock()) picker->reloadData();
    };
    reachability->whenUnreachable = [](Reachability&) { Log::print("Not reachable"); };
    // A monitor that does not start is only logged; the screen then goes without the reload on
    // reconnection.
    if (!reachability->startNotifier()) Log::print("Unable to start notifier");
}

// --- Layout ---

void BackgroundEditingViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Layout passes repeat, but the strip is filled and the layers are placed here only once. The
    // flag is cleared before the work, so a pass triggered by it does not start it again.
    if (!isFirstTime) return;
    isFirstTime = false;
    auto strip = requireOutlet(labelCollectionView, kOwner, "labelCollectionView");
    strip->labelDelegate = std::static_pointer_cast<LabelDelegate>(self());
    strip->setData(cvData);
    strip->reloadData();
    // The layers were first sized in viewDidLoad, before the container had been laid out, so they
    // are measured again with its bounds as they are now.
    layoutEditingViews();
}

// Runs from the outside in, because each step reads the bounds the one before it has set.
void BackgroundEditingViewController::layoutEditingViews() {
    layoutTransparentView();
    layoutCanvasView();
    layoutOverlayView();
}

void BackgroundEditingViewController::createTransparentView() {
    auto container = requireContainer();
    transparentView = std::make_shared<UIImageView>(CGRect{});
    transparentView->setImage(bundlePicture("transparentshow"));
    transparentView->setContentMode(UIViewContentMode::scaleToFill);
    layoutTransparentView();
    container->insertSubview(transparentView, 0);
}

// Gives the editing frame the shape of the original picture, whatever the background: a 4000 ×
// 3000 picture in a 390 × 600 container gets 390 × 292.5, placed 153.75 from the top. Without a
// picture it fills the container.
void BackgroundEditingViewController::layoutTransparentView() {
    if (!transparentView) return;
    const CGRect bounds = requireContainer()->bounds();
    const CGSize size = originalImage ? aspectFit(originalImage->size(), bounds.size) : bounds.size;
    transparentView->setFrame(centred(size, bounds));
}

void BackgroundEditingViewController::createCanvasView() {
    canvasView = std::make_shared<UIImageView>(CGRect{});
    canvasView->setImage(backgroundImage);
    canvasView->setContentMode(UIViewContentMode::scaleAspectFill);
    layoutCanvasView();
    transparentView->insertSubview(canvasView, 0);
}

// Covers the editing frame with the background. A square background over 390 × 292.5 becomes 390 ×
// 390 and overhangs by 48.75 at the top and bottom, which the transparent view clips.
void BackgroundEditingViewController::layoutCanvasView() {
    if (!canvasView || !transparentView) return;
    const CGRect bounds = transparentView->bounds();
    const CGSize size = backgroundImage ? aspectFill(backgroundImage->size(), bounds.size) : bounds.size;
    // The frame is set through bounds and centre, so a transform left on the view stays valid.
    canvasView->setBounds({{0, 0}, size});
    canvasView->setCenter({bounds.size.width / 2, bounds.size.height / 2});
}

void BackgroundEditingViewController::createOverlayView() {
    overlayView = std::make_shared<OverlayView>(CGRect{});
    layoutOverlayView();
    if (overlayImage) overlayView->setImage(overlayImage);
    // Index 1 puts the person above the canvas, which was inserted at 0.
    transparentView->insertSubview(overlayView, 1);
    transparentView->setClipsToBounds(true);
}

// Fits the person into the canvas. Because the canvas covers a frame of the original's shape, the
// result is that frame again: a 390 × 390 canvas and a 4:3 picture give 390 × 292.5. A missing
// picture or a zero height takes the canvas size and avoids the division.
void BackgroundEditingViewController::layoutOverlayView() {
    if (!overlayView || !canvasView || !transparentView) return;
    // Bounds rather than frame, so a scale or rotation on the canvas does not change the person's
    // size.
    const CGSize canvas = canvasView->bounds().size;
    CGSize size = canvas;
    if (overlayImage && overlayImage->size().height > 0 && canvas.height > 0) {
        const CGFloat a = overlayImage->size().width / overlayImage->size().height;
        size = a > canvas.width / canvas.height ? CGSize{canvas.width, canvas.width / a}
                                                : CGSize{canvas.height * a, canvas.height};
    }
    const CGRect bounds = transparentView->bounds();
    overlayView->setBounds({{0, 0}, size});
    overlayView->setCenter({bounds.size.width / 2, bounds.size.height / 2});
}

void BackgroundEditingViewController::setBackgroundImage(const UIImageRef& image) {
    if (!image) return;
    backgroundImage = image;
    // Before the canvas exists the picture is only stored, and createCanvasView shows it.
    if (!canvasView) return;
    canvasView->setImage(image);
    // The recorded scale and the view's transform are reset together so that they keep agreeing.
    // The layout follows because the canvas size depends on the new picture's shape; the overlay
    // keeps its own place.
    backgroundViewCurrentScale = 1;
    canvasView->setTransform(CGAffineTransform::identity());
    layoutCanvasView();
}

// --- Refine, close ---

void BackgroundEditingViewController::editImageBtnPressed(UIControl&) {
    // The refine screen needs the picture; a screen opened without one has nothing to refine.
    if (!originalImage) return;
    // The mask and preview are null until a cut-out has been made, so the refine screen has to
    // accept both as null.
    EditImageBackgroundVC::present(*this, originalImage, currentMaskImage, previewImage,
                                   std::static_pointer_cast<EditImageBackgroundDelegate>(self()));
}

// Takes the refined cut-out and its mask as a pair or ignores both. previewImage keeps the first
// cut-out, so a later refine session still compares with that one.
void BackgroundEditingViewController::didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) {
    if (!cutout || !mask) return;
    currentMaskImage = mask;
    overlayImage = cutout;
    if (overlayView) overlayView->setImage(cutout);
}

void BackgroundEditingViewController::backButtonPressed(UIControl&) {
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    AlertManager::showDiscardEditsAlert(*this, [weak](bool discard) {
        // This strong reference also carries the screen through the pop below, where the
        // navigation controller may let go of it while the remaining lines still use it.
        auto screen = weak.lock();
        if (!discard || !screen) return;
        if (auto picker = screen->backgroundCollectionView.lock()) picker->setHidden(true);
        if (auto navigation = screen->navigationController()) navigation->popViewController(true);
        screen->stopObserving();
        // The queued call keeps the screen alive until it has run.
        DispatchQueue::main()->async([screen] {
            // The delegate is weak and may be gone by the time the queued call runs; the close
            // then goes unreported.
            if (auto presenter = screen->backEditingVCDelegate.lock()) presenter->didCloseBackgroundEditing();
        });
    });
}

// Ends everything that could still call the screen. It needs self(), so it must run while a
// shared_ptr owns the screen and cannot move to the destructor. A second call does no harm, as the
// flag guards the library step.
void BackgroundEditingViewController::stopObserving() {
    if (observingLibrary_)
        PHPhotoLibrary::shared()->unregisterChangeObserver(
            std::static_pointer_cast<PHPhotoLibraryChangeObserver>(self()));
    observingLibrary_ = false;
    // Also drops the observer that waits for the application to become active, so a pending mask
    // is not composed for a closed screen.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (reachability) reachability->stopNotifier();
    // The items are shared and can outlive the screen, so callbacks set for this list must not
    // stay on them.
    for (const auto& item : displayCollectionViewMetaDataModel) {
        if (!item) continue;
        item->downloadCompletion = nullptr;
        item->downloadProgress = nullptr;
    }
}

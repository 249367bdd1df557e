#pragma once
// The landing screen, root of the application's navigation: the feature tiles, the
// settings button, photo-library access and the picker; a picked picture is prepared
// (upright, longer side 2048) and opened in the editor of the chosen feature.

#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/ActiveVC.h"
#include "Src/Landing/EditorEntries.h"
#include "Src/Landing/NewLandingCV.h"
#include "Src/Services/RemoteConfigManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MaskGenerator;
class PHAsset;
class ProgressShowViewController;
class UIControl;

class NewLandingViewController : public UIViewController,
                                 public UIImagePickerControllerDelegate,
                                 public RemoteConfigManagerNotificationObserver,
                                 public NewLandingCVDelegate,
                                 public EditingViewControllerDelegate,
                                 public BackgroundEditingViewControllerDelegate,
                                 public PortraitVCDelegate,
                                 public SpiralVCDelegate {
public:
    using Continuation = std::function<void()>;

    bool isAnyVCPresented = false;
    ActiveVC activeVC = ActiveVC::Quelmoravint;
    std::shared_ptr<ProgressShowViewController> progressShowController;
    std::shared_ptr<MaskGenerator> maskGenerator;
    std::weak_ptr<NewLandingCV> newLandingCV;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    virtual void settingsButtonPressed(UIControl* sender);
    virtual void quelmoravintButtonTapped(UIControl* sender);
    virtual void changeBackgroundButtonTapped(UIControl* sender);
    virtual void MakePortraitButtonTapped(UIControl* sender);
    virtual void spiralEffectsButtonTapped(UIControl* sender);
    virtual void presentImagePicker();
    virtual void requestPhotoAccessAndPick();

    void didSelectFeature(ActiveVC feature) override;
    void updateForRemoteConfig(bool isSucceed, const Notification* notification) override;
    void imagePickerController(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override;

    // Opening the editors.
    void openEditor(const UIImagePickerControllerInfo& info);
    void openObjectRemovalEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset);
    void openChangeBackgroundEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset);
    void openPortraitEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset);
    void openSpiralEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset);
    void openDoubleExposureEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset);
    void openBlurEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset);
    // Cuts the person out into HumanSeperated, then continues; on failure the opening ends.
    void separatePerson(const UIImageRef& image, Continuation continuation);
    void showUnreadablePictureAlert();
    // Pushes the editor onto this screen's navigation controller (none: nothing).
    void push(const std::shared_ptr<UIViewController>& editor);
    // A failed opening: no HUD, no flag, and the face alert with the reason.
    void abandonOpening(const std::optional<std::string>& reason);

    void didCloseEditing() override;
    void didCloseBackgroundEditing() override;
    void didClosePortrait() override;
    void didCloseSpiral() override;

    // Storyboard name and scene identifier of a feature's editor.
    static std::pair<std::string, std::string> editorScene(ActiveVC feature);
    // Whether the feature's editor is part of this build.
    static bool isEditorAvailable(ActiveVC feature);
    // Upright, then longer side 2048; null when a redraw yields nothing.
    static UIImageRef preparedPicture(const UIImageRef& image);
    // The picker's copy lies inside the picker's own temporary folder (after resolving links).
    static bool isPickerTemporaryFile(const URL& url);

private:
    std::shared_ptr<NewLandingViewController> self();
    std::shared_ptr<NewLandingCV> requireTiles() const;
    void selectFeature(ActiveVC feature);
    void abandonUnreadable();
    // The cut-out of a person mask, at once or, in the background, on the next activation.
    void cutOutPersonWhenActive(const UIImageRef& image, const UIImageRef& mask, Continuation continuation);
    void cutOutPerson(const UIImageRef& image, const UIImageRef& mask, const Continuation& continuation);
};

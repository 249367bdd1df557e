// The landing screen's second half: from a picked picture to the pushed editor.

#include "Src/Landing/NewLandingViewController.h"
#include "Src/Landing/UnreadablePictureAlert.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Inference/ImageResize.h"
#include "Src/Inference/MaskGenerator.h"
#include "Src/Rendering/ImageInverter.h"

#include <climits>
#include <cstdlib>

namespace {

// Side of the square that preparedPicture fits pictures into before an editor or a mask model gets
// them.
constexpr CGFloat kLongerSide = 2048;

// Both halves of the pair are the same object: the controller is what gets pushed, the entry is
// the interface used to hand over the picture. A scene whose class doesn't implement Entry stops
// the program here, before anything is shown.
template <typename Entry>
std::pair<std::shared_ptr<UIViewController>, std::shared_ptr<Entry>> instantiateEditor(ActiveVC feature) {
    const auto scene = NewLandingViewController::editorScene(feature);
    auto controller = UIStoryboard::make(scene.first)->instantiateViewController(scene.second);
    auto entry = std::dynamic_pointer_cast<Entry>(controller);
    if (!entry) fatalError("Storyboard '" + scene.first + "': scene '" + scene.second + "' is not of the expected class");
    return {controller, entry};
}

// The mask answer of a blur or double-exposure opening, handled on a later turn of the
// main queue: the mask goes on, an error ends the opening.
MaskGenerator::InvertedCompletion maskAnswer(std::weak_ptr<NewLandingViewController> weak,
                                             std::function<void(NewLandingViewController&, const UIImageRef&)> next) {
    // The generator may answer on another thread, while next and the abandon path touch the
    // screen, hence the hop to the main queue. An error is looked at before the mask, so next runs
    // only with a mask and no error. If the screen is gone, the answer is dropped.
    return [weak, next](UIImageRef mask, std::optional<MaskGenerator::MaskGeneratorError> error) {
        DispatchQueue::main()->async([weak, next, mask, error] {
            auto screen = weak.lock();
            if (!screen) return;
            if (error) return screen->abandonOpening(MaskGenerator::localizedDescription(*error));
            if (!mask) fatalError("MaskGenerator answered with neither mask nor error");
            next(*screen, mask);
        });
    };
}

// Resolves symbolic links and ".." parts through the file system, so two spellings of one place
// compare equal. realpath fails for a path that doesn't exist, and the result is then empty.
std::optional<std::string> resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

}  // namespace

// Gives the storyboard name first and the scene identifier second. The switch has no default, so a
// compiler can warn when a new feature lacks a case; a value outside the enum reaches the fatal
// error.
std::pair<std::string, std::string> NewLandingViewController::editorScene(ActiveVC feature) {
    switch (feature) {
        case ActiveVC::Quelmoravint: return {"Editing", "EditingViewController"};
        case ActiveVC::ChangeBackground: return {"Background", "BackgroundEditingViewController"};
        case ActiveVC::Portrait: return {"Portrait", "PortraitViewController"};
        case ActiveVC::spiral: return {"Spiral", "SpiralViewController"};
        case ActiveVC::doubleExposure: return {"DoubleExposure", "DoubleExpoVC"};
        case ActiveVC::backgroundBlur: return {"BackgroundBlur", "BackgroundBlurEditingViewController"};
    }
    fatalError("Unknown feature");
}

// Looks only for the storyboard, not for the scene inside it.
bool NewLandingViewController::isEditorAvailable(ActiveVC feature) {
    return UIStoryboard::hasStoryboard(editorScene(feature).first);
}

// Orientation is fixed before scaling, so the result's pixels match what the user sees and a mask
// made from it lines up. A 4096 by 3072 picture comes out as 2048 by 1536. Null means the picture
// couldn't be turned upright or scaled; most openings then end in abandonUnreadable.
UIImageRef NewLandingViewController::preparedPicture(const UIImageRef& image) {
    auto upright = fixedOrientation(image);
    if (!upright) return nullptr;
    return scaledToFit(*upright, CGSize{kLongerSide, kLongerSide});
}

// Both paths are resolved first because the temporary folder is often reached through a link, such
// as /var for /private/var, and plain text would then not match. A missing file or folder counts
// as not the picker's.
bool NewLandingViewController::isPickerTemporaryFile(const URL& url) {
    if (!url.isFileURL()) return false;
    const auto folder = resolvedPath(UIImagePickerController::temporaryDirectory().path());
    const auto file = resolvedPath(url.path());
    if (!folder || !file) return false;
    // The slash is part of the comparison: for the folder /tmp/pick, the file /tmp/pick/a.jpg
    // matches but /tmp/picked/a.jpg doesn't. The length test rules out the folder itself, so at
    // least one character must follow the slash.
    return file->size() > folder->size() + 1 && file->compare(0, folder->size() + 1, *folder + "/") == 0;
}

void NewLandingViewController::imagePickerController(UIImagePickerController& picker,
                                                     const UIImagePickerControllerInfo& info) {
    ProgressHUD::setBackgroundColor(UIColor::make(0, 0, 0, 1));
    ProgressHUD::setFont(UIFont::boldSystemFont(20));
    // Goes up before the dismissal so that it covers the whole wait. Each path that gives up on
    // the opening has to take it down again.
    ProgressHUD::show("Please wait...", false);
    std::weak_ptr<NewLandingViewController> weak = self();
    // The editor is opened from the completion, since pushing or presenting during the dismissal
    // would collide with its transition. info is copied because it is needed after this callback
    // has returned.
    picker.dismiss(true, [weak, info] {
        if (auto screen = weak.lock()) screen->openEditor(info);
    });
}

void NewLandingViewController::openEditor(const UIImagePickerControllerInfo& info) {
    // This exit comes before isAnyVCPresented is set, so it has no flag to put back.
    if (!info.originalImage) {
        showUnreadablePictureAlert();
        ProgressHUD::dismiss();
        return;
    }
    // Only the picker's own copy is removed: the address comes from outside this screen.
    if (info.imageURL && isPickerTemporaryFile(*info.imageURL))
        FileManager::defaultManager().removeItem(info.imageURL->path());
    // A second pick that arrives while an editor is open or still being prepared is dropped, and
    // only the HUD goes.
    if (isAnyVCPresented) {
        ProgressHUD::dismiss();
        return;
    }
    // Set before the switch because several openings finish much later, after a mask has been
    // computed. From here on, a failing path must go through abandonOpening or abandonUnreadable,
    // which clear it; otherwise later picks would be dropped.
    isAnyVCPresented = true;
    switch (activeVC) {
        case ActiveVC::Quelmoravint: openObjectRemovalEditor(info.originalImage, info.phAsset); break;
        case ActiveVC::ChangeBackground: openChangeBackgroundEditor(info.originalImage, info.phAsset); break;
        case ActiveVC::Portrait: openPortraitEditor(info.originalImage, info.phAsset); break;
        case ActiveVC::spiral: openSpiralEditor(info.originalImage, info.phAsset); break;
        case ActiveVC::doubleExposure: openDoubleExposureEditor(info.originalImage, info.phAsset); break;
        case ActiveVC::backgroundBlur: openBlurEditor(info.originalImage, info.phAsset); break;
    }
}

void NewLandingViewController::push(const std::shared_ptr<UIViewController>& editor) {
    if (auto navigation = navigationController()) navigation->pushViewController(editor, true);
}

// Ends an opening that failed after the flag was set: the HUD goes, new picks are accepted again,
// and the face alert shows the reason. An empty reason is passed when no person could be cut out.
void NewLandingViewController::abandonOpening(const std::optional<std::string>& reason) {
    ProgressHUD::dismiss();
    isAnyVCPresented = false;
    presentFaceErrorAlert(*this, reason);
}

// The same reset as abandonOpening, with the unreadable-picture alert in place of the face alert.
void NewLandingViewController::abandonUnreadable() {
    ProgressHUD::dismiss();
    isAnyVCPresented = false;
    showUnreadablePictureAlert();
}

// This editor needs no mask, so it is pushed within the same call. Picture and delegate are set
// before the push, so they are in place when the editor appears.
void NewLandingViewController::openObjectRemovalEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    auto [editor, entry] = instantiateEditor<ObjectRemovalEditorEntry>(ActiveVC::Quelmoravint);
    entry->setInputImage(preparedPicture(image), asset);
    entry->editingVCDelegate = std::static_pointer_cast<EditingViewControllerDelegate>(self());
    push(editor);
}

void NewLandingViewController::openChangeBackgroundEditor(const UIImageRef& image,
                                                          const std::shared_ptr<PHAsset>& asset) {
    auto prepared = preparedPicture(image);
    // Checked before the scene is instantiated, so an unreadable picture costs no storyboard load.
    if (!prepared) return abandonUnreadable();
    auto [editor, entry] = instantiateEditor<ChangeBackgroundEditorEntry>(ActiveVC::ChangeBackground);
    entry->setInputImage(prepared, asset);
    entry->backEditingVCDelegate = std::static_pointer_cast<BackgroundEditingViewControllerDelegate>(self());
    push(editor);
}

void NewLandingViewController::openPortraitEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    auto prepared = preparedPicture(image);
    if (!prepared) return abandonUnreadable();
    auto [editor, entry] = instantiateEditor<PortraitEditorEntry>(ActiveVC::Portrait);
    std::weak_ptr<NewLandingViewController> weak = self();
    // Structured bindings can't be captured by name in C++17, hence editor = editor and entry =
    // entry. The block holds the editor while the person is being cut out; if the opening is
    // abandoned, dropping the block releases it.
    separatePerson(prepared, [weak, editor = editor, entry = entry, prepared, asset] {
        auto screen = weak.lock();
        if (!screen) return;
        entry->setInputImage(prepared, asset);
        entry->portraitVCDelegate = std::static_pointer_cast<PortraitVCDelegate>(screen);
        screen->push(editor);
    });
}

void NewLandingViewController::openSpiralEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    auto [editor, entry] = instantiateEditor<SpiralEditorEntry>(ActiveVC::spiral);
    auto prepared = preparedPicture(image);
    if (!prepared) return abandonUnreadable();
    std::weak_ptr<NewLandingViewController> weak = self();
    // Runs only after HumanSeperated holds the cut-out and mask of this picture, so the spiral
    // editor can rely on both once it is pushed.
    separatePerson(prepared, [weak, editor = editor, entry = entry, prepared, asset] {
        auto screen = weak.lock();
        if (!screen) return;
        entry->setInput(prepared, asset);
        entry->spiralVCDelegate = std::static_pointer_cast<SpiralVCDelegate>(screen);
        screen->push(editor);
    });
}

// Answers in one of two ways. When a mask comes, answered turns true and the cut-out begins, so
// the queued check returns without doing anything. When none comes, the check finds false and
// abandons the opening. The flag is shared because either block may outlive this call.
void NewLandingViewController::separatePerson(const UIImageRef& image, Continuation continuation) {
    auto answered = std::make_shared<bool>(false);
    std::weak_ptr<NewLandingViewController> weak = self();
    BackgroundEraseModel::generateMask(image, [weak, image, answered, continuation](const UIImageRef& mask) {
        *answered = true;
        if (auto screen = weak.lock()) screen->cutOutPersonWhenActive(image, mask, continuation);
    });
    // The cut-out model answers at once or through the main queue, ahead of this check;
    // no answer by then means no person mask came out, and the HUD must not stay up.
    DispatchQueue::main()->async([weak, answered] {
        if (*answered) return;
        if (auto screen = weak.lock()) screen->abandonOpening(std::nullopt);
    });
}

// The cut-out waits for the foreground before it uses the GPU, and the application's state
// changes only on the main thread: waiting here would never end.
void NewLandingViewController::cutOutPersonWhenActive(const UIImageRef& image, const UIImageRef& mask,
                                                      Continuation continuation) {
    // An inactive application, for instance under a system alert, counts as foreground and goes
    // straight on. Only in the background is the work put off until the application becomes
    // active.
    if (UIApplication::shared()->applicationState() != UIApplicationState::background)
        return cutOutPerson(image, mask, continuation);
    auto& center = NotificationCenter::defaultCenter();
    // A holder around the token: the block has to name its own registration, but the token exists
    // only once addObserver has returned. The block captures the holder, which is filled by the
    // assignment.
    auto registration = std::make_shared<std::shared_ptr<NotificationObserverToken>>();
    std::weak_ptr<NewLandingViewController> weak = self();
    *registration = center.addObserver(
        UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
        [weak, registration, image, mask, continuation](const Notification&) {
            // The observer is removed on its first notification; otherwise each later activation
            // would cut out the person and push the editor again.
            NotificationCenter::defaultCenter().removeObserver(*registration);
            registration->reset();  // the registration holds this block
            if (auto screen = weak.lock()) screen->cutOutPerson(image, mask, continuation);
        });
}

void NewLandingViewController::cutOutPerson(const UIImageRef& image, const UIImageRef& mask,
                                            const Continuation& continuation) {
    // The cut-out and the mask may come back at another size than the picture. Both are brought to
    // the picture's size so the editor can lay them over it point for point.
    const CGSize size = image->size();
    auto cutout = BackgroundEraseModel::makeCutout(image, mask);
    auto person = cutout ? resizedImage(cutout, size) : nullptr;
    auto sizedMask = resizedImage(mask, size);
    auto inverted = sizedMask ? ImageInverter().invert(sizedMask) : nullptr;
    // A failure in any step leaves person or inverted null. The check stands before the shared
    // values are written, so a failed opening doesn't replace only one of them.
    if (!person || !inverted) return abandonOpening(std::nullopt);
    // The shared instance is how the results reach the editor, as the continuation takes no
    // arguments. Both values must be written before it runs, because it pushes the editor. The
    // mask stored is the inverted one.
    HumanSeperated::shared().humanSeperatedImage = person;
    HumanSeperated::shared().maskImage = inverted;
    continuation();
}

void NewLandingViewController::openDoubleExposureEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    auto [editor, entry] = instantiateEditor<DoubleExposureEditorEntry>(ActiveVC::doubleExposure);
    auto prepared = preparedPicture(image);
    entry->setInputImage(prepared, asset);
    maskGenerator = MaskGenerator::make();
    if (!prepared) return abandonUnreadable();
    std::weak_ptr<NewLandingViewController> weak = self();
    // The background block holds the generator through this copy, so replacing the maskGenerator
    // member during the work doesn't destroy the one in use.
    auto generator = maskGenerator;
    auto answer = maskAnswer(weak, [editor = editor, entry = entry, prepared](NewLandingViewController& screen,
                                                                              const UIImageRef& mask) {
        // The editor starts with a bundled demo picture as its second layer. A missing file is a
        // packaging error and stops the program.
        auto overlay = UIImage::named("doubleExpo_demo.jpg");
        if (!overlay) fatalError("doubleExpo_demo.jpg is missing from the bundle");
        entry->setProjectModel(prepared, mask, overlay);
        screen.push(editor);
    });
    // The mask is computed off the main thread, so the HUD keeps moving. maskAnswer brings the
    // result back to the main queue, where the project is set and the editor pushed.
    DispatchQueue::global(DispatchQoS::background)->async([generator, prepared, answer] {
        generator->generateInvertedMask(prepared, false, answer);
    });
}

void NewLandingViewController::openBlurEditor(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    maskGenerator = MaskGenerator::make();
    auto prepared = preparedPicture(image);
    if (!prepared) return abandonUnreadable();
    std::weak_ptr<NewLandingViewController> weak = self();
    // The call is made from the current thread, and the answer still arrives through the main
    // queue. The editor is instantiated only once a mask is there, so a failed mask leaves no
    // unused controller behind.
    maskGenerator->generateInvertedMask(
        prepared, false, maskAnswer(weak, [prepared, asset](NewLandingViewController& screen, const UIImageRef& mask) {
            auto [editor, entry] = instantiateEditor<BackgroundBlurEditorEntry>(ActiveVC::backgroundBlur);
            entry->setProjectModel(prepared, mask);
            entry->setInputImage(prepared, asset);
            screen.push(editor);
        }));
}

void NewLandingViewController::showUnreadablePictureAlert() { present(makeUnreadablePictureAlert(), true); }

#pragma once
// The system alerts more than one screen shows, and the save confirmation that fades in
// over the visible screen after a save.

#include "Platform/UIKit/UIImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIView;
class UIViewController;

class AlertManager {
public:
    using Callback = std::function<void()>;

    static void showNoFaceDetectedAlert(UIViewController& presenter, Callback callback = nullptr);
    static void showNotEnoughStorageAlert(UIViewController& presenter);
    static void showAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                          Callback callback = nullptr);
    static void showInfoAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                              Callback callback = nullptr);
    static void showSettingsAlert(UIViewController& presenter, const std::string& title, const std::string& message);
    // The card shows about 1.8 s; the host takes no touches meanwhile.
    static void showSaveSuccess(const std::shared_ptr<UIView>& host, Callback completion = nullptr,
                                bool isModify = false);
    // "DoneAnimation__00" to "DoneAnimation__44"; a missing one stops the program.
    static std::vector<UIImageRef> doneAnimationImages();
    static void showPhotoPermissionDeniedAlert(UIViewController& presenter, Callback unused = nullptr);
    static void showDiscardEditsAlert(UIViewController& presenter, std::function<void(bool discard)> callback);
};

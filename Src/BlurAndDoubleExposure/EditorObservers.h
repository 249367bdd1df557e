#pragma once
// What the blur and double-exposure editors listen to once their view has loaded: the photo
// library's changes (for the watch of the original) and the application leaving for the
// background and becoming active again (both put the edit back on show).

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplication.h"

#include <memory>

template <typename Editor>
void observeLibraryAndActivation(const std::shared_ptr<Editor>& editor) {
    PHPhotoLibrary::shared()->registerChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(editor));
    std::weak_ptr<Editor> weak = editor;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(
        std::weak_ptr<void>(editor),
        [weak](const Notification& n) {
            if (auto s = weak.lock()) s->willResignActive(n);
        },
        UIApplicationDidEnterBackgroundNotification);
    center.addObserver(
        std::weak_ptr<void>(editor),
        [weak](const Notification& n) {
            if (auto s = weak.lock()) s->willAssignActive(n);
        },
        UIApplicationDidBecomeActiveNotification);
}

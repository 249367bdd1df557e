#pragma once
// Saves a picture into the shared photo library as a new asset. The completion (the target's
// selector on the platform) runs on the main queue with the picture and, on failure, the
// library's error: PHPhotosErrorAccessUserDenied or PHPhotosErrorAccessRestricted when access
// is refused. The completion is kept, with whatever it holds, until it has run.

#include "Platform/Network/NSError.h"
#include "Platform/UIKit/UIImage.h"

#include <functional>
#include <optional>

using UIImageSaveCompletion =
    std::function<void(const UIImageRef& image, const std::optional<NSError>& error, void* contextInfo)>;

void UIImageWriteToSavedPhotosAlbum(const UIImageRef& image, UIImageSaveCompletion completion, void* contextInfo);

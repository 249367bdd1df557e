/*
 * Turns one picture into a creation request on the shared library and carries the outcome back to
 * the caller.
 */
#include "Platform/Photos/UIImageWriteToSavedPhotosAlbum.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Photos/PHAssetChangeRequest.h"
#include "Platform/Photos/PHPhotoLibrary.h"

void UIImageWriteToSavedPhotosAlbum(const UIImageRef& image, UIImageSaveCompletion completion, void* contextInfo) {
    PHPhotoLibrary::shared()->performChanges(
        [image] { PHAssetChangeRequest::creationRequestForAsset(image); },
        [image, completion = std::move(completion), contextInfo](bool, const std::optional<NSError>& error) {
            // The library completes on its own queue, hence the hop; the captured copies keep
            // picture and callback alive until then.
            DispatchQueue::main()->async([image, completion, error, contextInfo] {
                if (completion) completion(image, error, contextInfo);
            });
        });
}

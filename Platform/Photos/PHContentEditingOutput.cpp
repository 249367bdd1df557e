/*
 * Gives an editing output a staging folder of its own, named by a fresh UUID, and deletes it
 * together with the output. The rendered file must therefore be copied elsewhere while the output
 * is still alive.
 */
#include "Platform/Photos/PHContentEditingOutput.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Photos/PHContentEditingInput.h"

namespace {

URL makeStagingFolder() {
    URL folder = FileManager::defaultManager().temporaryDirectory().appendingPathComponent("PhotosEditing", true)
                     .appendingPathComponent(UUID().uuidString(), true);
    FileManager::defaultManager().createDirectory(folder.path(), true);
    return folder;
}

}  // namespace

// Members initialize in declaration order: stagingFolder_ has to stay declared before
// renderedContentURL_, which is built from it.
PHContentEditingOutput::PHContentEditingOutput(const PHContentEditingInput& input)
    : assetIdentifier_(input.assetIdentifier()),
      stagingFolder_(makeStagingFolder().path()),
      renderedContentURL_(URL::fileURL(stagingFolder_ + "/FullSizeRender.jpg")) {}

PHContentEditingOutput::~PHContentEditingOutput() {
    FileManager::defaultManager().removeItem(stagingFolder_);
}

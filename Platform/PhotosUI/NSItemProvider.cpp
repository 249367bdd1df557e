/*
 * Answers type questions from the picked file's extension and lends out copies of the file. Each
 * load checks the type, copies the file under a fresh name, runs the completion and deletes the
 * copy.
 */
#include "Platform/PhotosUI/NSItemProvider.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

// Knows only the general image and movie identifiers; another one, even a narrower picture type,
// gives false. The file itself is not opened.
bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
    const std::string extension = URL::fileURL(filePath_).pathExtension();
    if (typeIdentifier == UTType::image().identifier()) return UTType::image().conformsExtension(extension);
    if (typeIdentifier == UTType::movie().identifier()) return UTType::movie().conformsExtension(extension);
    return false;
}

void NSItemProvider::loadFileRepresentation(const std::string& typeIdentifier, FileHandler completion) {
    // Keeps the provider alive until the queued work has run.
    auto self = shared_from_this();
    DispatchQueue::global(DispatchQoS::userInitiated)->async([self, typeIdentifier, completion] {
        if (!self->hasItemConformingToTypeIdentifier(typeIdentifier)) {
            completion(std::nullopt, "Cannot load representation of type " + typeIdentifier);
            return;
        }
        const auto& files = FileManager::defaultManager();
        const URL folder = files.temporaryDirectory().appendingPathComponent("ItemProvider", true);
        files.createDirectory(folder.path(), true);
        // A fresh UUID keeps simultaneous loads apart, and the kept extension still tells the
        // type.
        const URL copy = folder.appendingPathComponent(UUID().uuidString() + "." +
                                                       URL::fileURL(self->filePath_).pathExtension());
        std::string error;
        if (!files.copyItem(self->filePath_, copy.path(), &error)) {
            completion(std::nullopt, error);
            return;
        }
        completion(copy, std::nullopt);
        // Deleted as soon as the completion returns, so a receiver that needs the file longer must
        // copy or move it before returning.
        files.removeItem(copy.path());
    });
}

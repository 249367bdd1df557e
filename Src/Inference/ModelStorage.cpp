/*
 * Asks the file system about the documents folder's volume; a failed query is logged and answers
 * 0, the same as a full disk.
 */
#include "Src/Inference/ModelStorage.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"

#include <filesystem>

std::int64_t homeVolumeFreeSpaceInMB() {
    std::error_code error;
    const auto space = std::filesystem::space(FileManager::defaultManager().documentsDirectory().path(), error);
    if (error) {
        Log::print("Error is " + error.message());
        return 0;
    }
    // Integer division rounds down: 1,572,864 bytes give 1.
    return static_cast<std::int64_t>(space.available / 1048576);
}

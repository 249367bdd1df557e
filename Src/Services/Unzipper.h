#pragma once
// Unpacks the password-protected archives that the application downloads. The archive
// password is a setting: $BRELLUM_ARCHIVE_PASSWORD, else "ArchivePassword" in the bundle's
// "ArchiveSettings.plist". It goes only to the extractor and is never printed.

#include "Platform/Foundation/URL.h"

#include <functional>
#include <string>

class Unzipper {
public:
    using Completion = std::function<void(bool)>;

    static const std::string& password();

    // Synchronous: the completion runs once on the calling thread before the call returns.
    // Existing files in the destination are kept. An archive that would unpack to more than
    // the "MaximumUnpackedBytes" setting fails and leaves nothing.
    static void unzipFile(const URL& archive, const std::string& destination, const Completion& completion);
    // Into the folder that holds the archive.
    static void unzip(const URL& archive, const Completion& completion);
};

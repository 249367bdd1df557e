/*
 * Unpacks an archive into the folder that holds it, using a password read once per process and a
 * ceiling taken from ArchiveLimits. The outcome reaches the caller as a single success value.
 */
#include "Src/Services/Unzipper.h"

#include "Platform/Dispatch/DispatchOnce.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Zip/ZipExtractor.h"
#include "Src/Services/ArchiveLimits.h"

#include <cstdlib>

namespace {
std::string readPassword() {
    // The environment variable wins over the bundled setting, and an empty one counts as unset.
    if (const char* fromEnvironment = std::getenv("BRELLUM_ARCHIVE_PASSWORD"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    if (auto path = Bundle::main().pathForResource("ArchiveSettings", "plist"))
        if (auto settings = PropertyList::readFile(*path))
            if (const auto* value = settings->find("ArchivePassword"); value && value->string())
                return *value->string();
    fatalError("The archive password setting is missing");
}
}  // namespace

const std::string& Unzipper::password() {
    static DispatchOnce once;
    static std::string value;
    // The first unpacking fixes the value, so later changes to the environment have no effect.
    once.perform([] { value = readPassword(); });
    return value;
}

void Unzipper::unzipFile(const URL& archive, const std::string& destination, const Completion& completion) {
    const auto ceiling = static_cast<std::uint64_t>(ArchiveLimits::shared().unpackedBytes);
    ZipExtractor::extract(
        archive.path(), destination, false, password(), nullptr,
        [&](const std::string& path, bool succeeded, const std::optional<ZipError>& error) {
            // Success needs both the flag and no error.
            const bool ok = succeeded && !error;
            if (completion) completion(ok);
            if (ok)
                Log::print("Event: Unzip: unzipped successfully at: " + path);
            else
                Log::print("Event: Unzip:: error " + (error ? error->description : std::string("unknown failure")));
        },
        ceiling);
}

void Unzipper::unzip(const URL& archive, const Completion& completion) {
    // An archive at "Cat/Asset_12.zip" unpacks into "Cat", the folder from which the kinds build
    // their file locations.
    unzipFile(archive, archive.deletingLastPathComponent().path(), completion);
}

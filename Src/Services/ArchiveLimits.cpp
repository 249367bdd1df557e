/*
 * Fills the limits from the bundle's settings over the built-in defaults, once, and shares the one
 * changeable instance.
 */
#include "Src/Services/ArchiveLimits.h"

#include "Platform/Foundation/Bundle.h"

namespace {

void readSetting(const PropertyList::Value& settings, const char* key, std::int64_t& value) {
    // Only an integer above zero replaces the default; a missing key, another type, zero or a
    // negative number leaves the value as it was.
    if (const auto* found = settings.find(key))
        if (const auto* number = found->integer(); number && *number > 0) value = *number;
}

ArchiveLimits readLimits() {
    ArchiveLimits limits;
    if (auto path = Bundle::main().pathForResource("ArchiveSettings", "plist"))
        if (auto settings = PropertyList::readFile(*path)) {
            readSetting(*settings, "MaximumPackDownloadBytes", limits.packDownloadBytes);
            readSetting(*settings, "MaximumModelDownloadBytes", limits.modelDownloadBytes);
            readSetting(*settings, "MaximumUnpackedBytes", limits.unpackedBytes);
        }
    return limits;
}

}  // namespace

ArchiveLimits& ArchiveLimits::shared() {
    static ArchiveLimits limits = readLimits();
    return limits;
}

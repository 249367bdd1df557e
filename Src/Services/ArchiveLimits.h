#pragma once
// Ceilings of what a download may bring and an archive may unpack to, so that a broken or
// hostile server cannot fill the disk. Settings ("ArchiveSettings.plist" of the bundle) with
// defaults far above the real content packs and model archive.

#include <cstdint>

struct ArchiveLimits {
    std::int64_t packDownloadBytes = 256ll << 20;  // "MaximumPackDownloadBytes"
    std::int64_t modelDownloadBytes = 2ll << 30;   // "MaximumModelDownloadBytes"
    std::int64_t unpackedBytes = 4ll << 30;        // "MaximumUnpackedBytes", all entries of one archive

    // Read once on first use; main thread. Tests lower the values and put them back.
    static ArchiveLimits& shared();
};

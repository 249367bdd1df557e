#pragma once
// The password the generators pack the catalogue's and the model's archives with: the setting the
// application unpacks with, $BRELLUM_ARCHIVE_PASSWORD, else "ArchivePassword" in the
// ArchiveSettings.plist of the Resources folder. Without it a generator stops.

#include "Platform/Foundation/PropertyList.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string archivePassword(const std::filesystem::path& resources) {
    if (const char* value = std::getenv("BRELLUM_ARCHIVE_PASSWORD"); value && *value) return value;
    if (auto settings = PropertyList::readFile((resources / "ArchiveSettings.plist").string()))
        if (const auto* value = settings->find("ArchivePassword"); value && value->string()) return *value->string();
    std::fprintf(stderr, "no archive password: set BRELLUM_ARCHIVE_PASSWORD or Resources/ArchiveSettings.plist\n");
    std::exit(1);
}

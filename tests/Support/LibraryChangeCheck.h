#pragma once
// A photo library folder of the running test's own, and the check that an editor reads a
// library change's details only from system version 15 on (before it the thumbnail check
// alone decides, and it finds the photo).

#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHPhotoLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// BRELLUM_HOME/<prefix><test name>, made and set as the photo library's folder.
inline std::string useFreshPhotoLibrary(const std::string& prefix) {
    const std::string folder = std::string(std::getenv("BRELLUM_HOME")) + "/" + prefix +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
    PHPhotoLibrary::resetSharedForTesting(folder);
    return folder;
}

// Delivers a change that deleted the asset under versions 14 and 15; the flag may be set and
// "SI::: Update Asset Deleted" printed only under 15.
inline void expectChangeDetailsReadFromVersion15On(const std::shared_ptr<PHAsset>& asset,
                                                   std::atomic<bool>& isAssetDeleted,
                                                   const std::function<void(const PHChange&)>& deliver,
                                                   const std::function<void()>& settle,
                                                   std::vector<std::string>& lines) {
    const auto printed = [&lines](const std::string& line) {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    };
    const auto version = ProcessInfo::processInfo().operatingSystemVersion();
    const PHChange deleted({{asset->localIdentifier(), std::make_shared<PHObjectChangeDetails>(asset, nullptr, false)}},
                           {});
    for (const auto& [major, flagged] : std::vector<std::pair<int, bool>>{{14, false}, {15, true}}) {
        ProcessInfo::processInfo().setOperatingSystemVersion({major, 6, 0});
        isAssetDeleted = false;
        lines.clear();
        deliver(deleted);
        settle();
        EXPECT_EQ(isAssetDeleted.load(), flagged) << major;
        EXPECT_EQ(printed("SI::: Update Asset Deleted"), flagged) << major;
        EXPECT_TRUE(printed("SI::: Asset Found")) << major;
    }
    ProcessInfo::processInfo().setOperatingSystemVersion(version);
}

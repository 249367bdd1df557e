#pragma once
// The application bundle: the Resources folder beside the executable, or $BRELLUM_RESOURCES.

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/URL.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Bundle {
public:
    static Bundle& main();
    // A bundle over any folder (tests).
    explicit Bundle(std::string resourcePath);

    const std::string& resourcePath() const { return resourcePath_; }
    const std::string& bundlePath() const { return resourcePath_; }

    // Finds "name.type" (or "name" when type is empty) anywhere under the resources,
    // preferring the shallowest match; absent when there is none.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    std::optional<URL> urlForResource(const std::string& name, const std::string& type) const;

    // Resources/Info.plist; empty when missing or unreadable.
    const PropertyList::Dictionary& infoDictionary() const;
    const PropertyList::Value* objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

    // The installed store receipt: the path in $BRELLUM_STORE_RECEIPT, absent when unset.
    std::optional<URL> appStoreReceiptURL() const;

private:
    void indexLocked() const;

    std::string resourcePath_;
    mutable std::mutex mutex_;
    mutable bool indexed_ = false;
    mutable std::map<std::string, std::string> index_;  // file name -> shallowest path
    mutable std::optional<PropertyList::Dictionary> info_;
};

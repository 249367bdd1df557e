#pragma once
// The cloud services' shared configuration, made once at launch from a service
// property list. The realtime-database and remote-configuration clients read their
// addresses from it. Addresses may be relative paths: they resolve against the bundle.

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/URL.h"

#include <optional>
#include <string>

struct CloudOptions {
    // Keys of the service property list.
    static constexpr const char* databaseURLKey = "DATABASE_URL";
    static constexpr const char* remoteConfigURLKey = "REMOTE_CONFIG_URL";
    static constexpr const char* projectIDKey = "PROJECT_ID";

    std::optional<URL> databaseURL;
    std::optional<URL> remoteConfigURL;
    std::string projectID;
    PropertyList::Dictionary values;

    // Absent when the file is missing, unreadable or no dictionary.
    static std::optional<CloudOptions> contentsOfFile(const std::string& path);
    static std::optional<CloudOptions> fromDictionary(const PropertyList::Dictionary& values);
};

// An address from a service list: absolute, or a path relative to the main bundle.
std::optional<URL> resolveServiceAddress(const std::string& text);

class CloudServices {
public:
    static void configure(const CloudOptions& options);
    static bool isConfigured();
    // The shared options; using a client before configure() is a broken invariant.
    static CloudOptions options();
    static void resetForTesting();
};

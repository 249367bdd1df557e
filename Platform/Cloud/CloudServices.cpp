/*
 * Turns a property list into options with resolved addresses and holds one process-wide copy
 * behind a mutex. Loading stores nothing: the result has to be passed to configure before options
 * is called.
 */
#include "Platform/Cloud/CloudServices.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"

#include <mutex>

namespace {
std::mutex mutex;
std::optional<CloudOptions> shared;

std::optional<URL> addressFor(const PropertyList::Dictionary& values, const char* key) {
    auto found = values.find(key);
    // A missing key and a value that is not a string both leave the address unset; the rest of the
    // list still loads.
    if (found == values.end() || found->second.string() == nullptr) return std::nullopt;
    return resolveServiceAddress(*found->second.string());
}
}  // namespace

std::optional<URL> resolveServiceAddress(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // A scheme separator marks a full address. Otherwise "/data/db.json" is taken as a file path,
    // and "db.json" becomes the bundle's resource path plus "/db.json".
    if (text.find("://") != std::string::npos) return URL::string(text);
    if (text.front() == '/') return URL::fileURL(text);
    return URL::fileURL(Bundle::main().resourcePath() + "/" + text);
}

std::optional<CloudOptions> CloudOptions::contentsOfFile(const std::string& path) {
    auto value = PropertyList::readFile(path);
    if (!value || value->dictionary() == nullptr) return std::nullopt;
    return fromDictionary(*value->dictionary());
}

std::optional<CloudOptions> CloudOptions::fromDictionary(const PropertyList::Dictionary& values) {
    CloudOptions options;
    // The whole dictionary is kept, so keys without a field of their own stay readable.
    options.values = values;
    options.databaseURL = addressFor(values, databaseURLKey);
    options.remoteConfigURL = addressFor(values, remoteConfigURLKey);
    auto project = values.find(projectIDKey);
    if (project != values.end() && project->second.string() != nullptr) options.projectID = *project->second.string();
    return options;
}

void CloudServices::configure(const CloudOptions& options) {
    std::lock_guard<std::mutex> lock(mutex);
    shared = options;
}

bool CloudServices::isConfigured() {
    std::lock_guard<std::mutex> lock(mutex);
    return shared.has_value();
}

CloudOptions CloudServices::options() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!shared) fatalError("The cloud services are used before they were configured");
    // Handed out as a copy made under the lock, so a later configure does not change what a caller
    // holds.
    return *shared;
}

void CloudServices::resetForTesting() {
    std::lock_guard<std::mutex> lock(mutex);
    shared.reset();
}

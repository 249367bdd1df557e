/*
 * Keeps one settings object for each suite name in a registry shared by the process, each backed
 * by a property list file. A read looks among the stored values first, then among the registered
 * defaults, and converts the value to the requested type where it can. A change to the stored
 * values updates memory and rewrites the whole file under the object's mutex. Registered defaults
 * are not written, so they have to be registered again in each run.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Guards only the map of suites; the values of a suite are guarded by its own mutex.
std::mutex registryMutex;

std::map<std::string, std::shared_ptr<UserDefaults>>& registry() {
    static std::map<std::string, std::shared_ptr<UserDefaults>> suites;
    return suites;
}

// A suite name becomes a file name: nothing that could leave the preferences folder.
bool isValidSuiteName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A stored real read as an integer: out-of-range values stop at the ends, no number reads as 0.
std::int64_t saturatedInteger(double value) {
    if (std::isnan(value)) return 0;
    // A double cannot hold 2^63 - 1, so this literal is rounded to 2^63, the first value that no
    // longer fits. Casting such a value would be undefined. Values in range lose their fraction:
    // 2.9 gives 2 and -2.9 gives -2.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

std::shared_ptr<UserDefaults> loadSuite(const std::string& name) {
    // Held from the lookup to the insertion, so that two threads asking for one name get the same
    // object. Two objects on one file would overwrite each other's changes.
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& suites = registry();
    auto found = suites.find(name);
    if (found != suites.end()) return found->second;
    std::string path = FileManager::defaultManager().preferencesDirectory().path() + "/" + name + ".plist";
    auto defaults = std::make_shared<UserDefaults>(name, path);
    suites.emplace(name, defaults);
    return defaults;
}

}  // namespace

UserDefaults::UserDefaults(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {
    // A missing or unreadable file starts the suite empty; the next change rewrites it.
    auto stored = PropertyList::readFile(path_);
    // A file whose top level is not a dictionary also leaves the suite empty.
    if (stored && stored->dictionary() != nullptr) values_ = *stored->dictionary();
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    // Worked out on the first call and kept for the life of the process, even across
    // resetForTesting().
    static const std::string name = Bundle::main().bundleIdentifier().value_or("Quelmoravint");
    return loadSuite(name);
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name) {
    // A refused name gives null, which callers have to check for.
    if (!isValidSuiteName(name)) return nullptr;
    return loadSuite(name);
}

void UserDefaults::resetForTesting() {
    // Declared before the lock and so destroyed after it: suites are released with the registry
    // unlocked. A suite someone still holds lives on, apart from the one loaded next under its
    // name.
    std::map<std::string, std::shared_ptr<UserDefaults>> forgotten;
    std::lock_guard<std::mutex> lock(registryMutex);
    forgotten.swap(registry());
}

// The caller must hold mutex_ and finish with the pointer before releasing it, since it points
// into the maps. A stored value hides the registered default even when it cannot be converted, so
// the getter then gives its zero or absent result.
const PropertyList::Value* UserDefaults::lookupLocked(const std::string& key) const {
    auto found = values_.find(key);
    if (found != values_.end()) return &found->second;
    auto registered = registered_.find(key);
    return registered != registered_.end() ? &registered->second : nullptr;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PropertyList::Value* value = lookupLocked(key);
    if (value == nullptr) return false;
    if (auto b = value->boolean()) return *b;
    if (auto i = value->integer()) return *i != 0;
    if (auto r = value->real()) return *r != 0;
    if (auto s = value->string()) {
        std::string text = lowercased(*s);
        // "YES", "True" and "12" count as true, "0", "no" and "on" as false. Leading digits are
        // enough, so "3 items" is true.
        return text == "yes" || text == "true" || std::strtoll(text.c_str(), nullptr, 10) != 0;
    }
    return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PropertyList::Value* value = lookupLocked(key);
    if (value == nullptr) return 0;
    if (auto i = value->integer()) return *i;
    if (auto b = value->boolean()) return *b ? 1 : 0;
    if (auto r = value->real()) return saturatedInteger(*r);
    // Reads the leading number and ignores the rest: "42px" gives 42, "abc" gives 0, and numbers
    // too large stop at the ends of the range.
    if (auto s = value->string()) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PropertyList::Value* value = lookupLocked(key);
    if (value == nullptr) return 0;
    if (auto r = value->real()) return *r;
    // Integers beyond 2^53 may be rounded, as a double cannot hold each of them exactly.
    if (auto i = value->integer()) return static_cast<double>(*i);
    if (auto b = value->boolean()) return *b ? 1 : 0;
    if (auto s = value->string()) return std::atof(s->c_str());
    return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PropertyList::Value* value = lookupLocked(key);
    if (value == nullptr) return std::nullopt;
    if (auto s = value->string()) return *s;
    if (auto i = value->integer()) return std::to_string(*i);
    if (auto r = value->real()) {
        std::ostringstream text;
        // The stream's default precision is six significant digits: 3.14159265 becomes "3.14159"
        // and 1234567.0 becomes "1.23457e+06".
        text << *r;
        return text.str();
    }
    return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PropertyList::Value* value = lookupLocked(key);
    if (value == nullptr || value->data() == nullptr) return std::nullopt;
    // Copied while the lock is held, because a later set() may replace the stored bytes.
    return *value->data();
}

std::optional<PropertyList::Value> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PropertyList::Value* value = lookupLocked(key);
    if (value == nullptr) return std::nullopt;
    return *value;
}

void UserDefaults::set(bool value, const std::string& key) { set(PropertyList::Value(value), key); }
void UserDefaults::set(int value, const std::string& key) { set(PropertyList::Value(value), key); }
void UserDefaults::set(std::int64_t value, const std::string& key) { set(PropertyList::Value(value), key); }
void UserDefaults::set(double value, const std::string& key) { set(PropertyList::Value(value), key); }
// Needed for string literals: without this overload a pointer would convert to bool in preference
// to std::string, and "abc" would be stored as true.
void UserDefaults::set(const char* value, const std::string& key) { set(PropertyList::Value(value), key); }
void UserDefaults::set(const std::string& value, const std::string& key) { set(PropertyList::Value(value), key); }
void UserDefaults::set(const Data& value, const std::string& key) { set(PropertyList::Value(value), key); }

void UserDefaults::set(const PropertyList::Value& value, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = value;
    // The outcome of the write is not passed on, and the new value stays in memory either way.
    // synchronize() writes again and returns the result.
    writeLocked();
}

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing an absent key leaves the file alone. After a removal, reads fall back to the
    // registered default, if there is one.
    if (values_.erase(key) > 0) writeLocked();
}

void UserDefaults::registerDefaults(const PropertyList::Dictionary& defaults) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Registering a key again replaces its earlier default, and keys not mentioned keep theirs.
    for (const auto& [key, value] : defaults) registered_[key] = value;
}

PropertyList::Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    PropertyList::Dictionary all = registered_;
    // Stored values are laid over the defaults, the same precedence as in lookupLocked().
    for (const auto& [key, value] : values_) all[key] = value;
    return all;
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writeLocked();
}

bool UserDefaults::writeLocked() {
    // The caller must hold mutex_, so the values cannot change while they are copied and written.
    // Only stored values go to the file.
    return PropertyList::writeFile(PropertyList::Value(values_), path_);
}

/*
 * Answers questions about the process and the machine from the C library, the environment and
 * /proc, asking afresh on each call. The only state is the operating-system version, a file-wide
 * value behind a mutex; the version check and the version string both read it through the locked
 * getter.
 */
#include "Platform/Foundation/ProcessInfo.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::mutex versionMutex;
OperatingSystemVersion currentVersion{17, 0, 0};

}  // namespace

ProcessInfo& ProcessInfo::processInfo() {
    static ProcessInfo info;
    return info;
}

std::map<std::string, std::string> ProcessInfo::environment() const {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        // Splits at the first equals sign, so A=b=c gives A and b=c. Of two entries with the same
        // name the first stays, since emplace does not overwrite.
        if (equals != std::string::npos) values.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return values;
}

std::optional<std::string> ProcessInfo::environmentValue(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const {
    std::lock_guard<std::mutex> lock(versionMutex);
    return currentVersion;
}

void ProcessInfo::setOperatingSystemVersion(OperatingSystemVersion version) {
    std::lock_guard<std::mutex> lock(versionMutex);
    currentVersion = version;
}

bool ProcessInfo::isOperatingSystemAtLeast(OperatingSystemVersion version) const {
    OperatingSystemVersion current = operatingSystemVersion();
    // The first part that differs decides: 17.0.0 passes a check for 16.4.0 because 17 > 16, and
    // the minor versions are not compared.
    if (current.majorVersion != version.majorVersion) return current.majorVersion > version.majorVersion;
    if (current.minorVersion != version.minorVersion) return current.minorVersion > version.minorVersion;
    return current.patchVersion >= version.patchVersion;
}

std::string ProcessInfo::operatingSystemVersionString() const {
    OperatingSystemVersion v = operatingSystemVersion();
    std::string text = std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
    if (v.patchVersion != 0) text += "." + std::to_string(v.patchVersion);
    return text;
}

int ProcessInfo::processorCount() const {
    long count = ::sysconf(_SC_NPROCESSORS_CONF);
    // sysconf gives -1 on failure, so callers get at least 1.
    return count > 0 ? static_cast<int>(count) : 1;
}

int ProcessInfo::activeProcessorCount() const {
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

std::string ProcessInfo::processName() const {
    // The kernel keeps at most 15 characters here, so longer names come back cut; a failed open
    // gives an empty name.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

double ProcessInfo::systemUptime() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

#pragma once
// The process's environment, the stand-in operating-system version and the processor count.

#include <map>
#include <optional>
#include <string>

struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;
};

class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    std::map<std::string, std::string> environment() const;
    std::optional<std::string> environmentValue(const std::string& name) const;

    // 17.0.0 unless a test or the host sets another.
    OperatingSystemVersion operatingSystemVersion() const;
    void setOperatingSystemVersion(OperatingSystemVersion version);
    bool isOperatingSystemAtLeast(OperatingSystemVersion version) const;
    // "17.0" or "17.0.1": the system version as the device reports it.
    std::string operatingSystemVersionString() const;

    int processorCount() const;
    int activeProcessorCount() const;
    std::string processName() const;
    // Seconds since the machine started.
    double systemUptime() const;

private:
    ProcessInfo() = default;
};

#pragma once
// Facts about the device and the application: version, marketing model name, notch.

#include <optional>
#include <string>

class UIDevice;

// "CFBundleShortVersionString" of the bundle's info when it is text; read once.
const std::optional<std::string>& appVersion(const UIDevice& device);
// The marketing name of the machine; read once, never absent.
const std::string& modelName(const UIDevice& device);
// The name of a machine identifier; the identifier itself when it is unknown.
std::string modelNameForIdentifier(const std::string& identifier);
// The machine identifier in a system-identification field of the given size.
std::string machineIdentifier(const char* field, std::size_t size);
// True when the key window has a notch-sized safe area (main thread).
bool hasNotch(const UIDevice& device);

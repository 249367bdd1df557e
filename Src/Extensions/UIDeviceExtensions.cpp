/*
 * Answers questions about the running app and its device. The version and the model name are
 * worked out on the first call and kept in function statics, so later calls return a reference to
 * the same value. The model name goes from uname() through machineIdentifier() to
 * modelNameForIdentifier(), which looks it up in the model table. The notch test is made afresh on
 * each call, because it depends on the current windows and orientation.
 */
#include "Src/Extensions/UIDeviceExtensions.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Extensions/DeviceModelTable.h"

#include <sys/utsname.h>

#include <cstring>

namespace {

// On a simulator uname() reports the processor architecture of the host, not a device model.
bool isSimulatorIdentifier(const std::string& identifier) {
    return identifier == "i386" || identifier == "x86_64" || identifier == "arm64";
}

std::string tableName(const std::string& identifier) {
    const auto& table = deviceModelTable();
    auto found = table.find(identifier);
    return found == table.end() ? identifier : found->second;
}

}  // namespace

const std::optional<std::string>& appVersion(const UIDevice&) {
    static const std::optional<std::string> version = []() -> std::optional<std::string> {
        const auto* value = Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
        if (!value || !value->string()) return std::nullopt;
        return *value->string();
    }();
    return version;
}

// For example, the four bytes 'a', 0, 'b', 0 give "ab".
std::string machineIdentifier(const char* field, std::size_t size) {
    // Zero bytes are skipped rather than ending the text, within the field's real size.
    std::string identifier;
    for (std::size_t i = 0; i < size; ++i) {
        if (field[i] != 0) identifier.push_back(field[i]);
    }
    return identifier;
}

const std::string& modelName(const UIDevice&) {
    static const std::string name = [] {
        struct utsname info;
        // machineIdentifier() reads the field to its end, so bytes that uname() leaves untouched
        // must be zero or they would become part of the name.
        std::memset(&info, 0, sizeof info);
        uname(&info);
        return modelNameForIdentifier(machineIdentifier(info.machine, sizeof info.machine));
    }();
    return name;
}

std::string modelNameForIdentifier(const std::string& identifier) {
    if (!isSimulatorIdentifier(identifier)) return tableName(identifier);
    // Without the variable the lookup is made for "iOS", which is also the name shown if the table
    // lacks it.
    auto simulated = ProcessInfo::processInfo().environmentValue("SIMULATOR_MODEL_IDENTIFIER").value_or("iOS");
    // One level only: a simulator naming itself a simulator keeps that identifier.
    return "Simulator " + tableName(simulated);
}

bool hasNotch(const UIDevice&) {
    const auto windows = UIApplication::shared()->windows();
    std::shared_ptr<UIWindow> key;
    for (auto& window : windows) {
        if (window->isKeyWindow()) {
            key = window;
            break;
        }
    }
    if (!key) return false;
    std::optional<UIInterfaceOrientation> orientation;
    // A key window was found, so the list is not empty and front() is valid.
    if (auto scene = windows.front()->windowScene()) orientation = scene->interfaceOrientation();
    const UIEdgeInsets insets = key->safeAreaInsets();
    // Upright, a top inset of 20 is not a notch but 44 is. In other orientations, or with no known
    // one, an inset on either side counts.
    if (orientation == UIInterfaceOrientation::portrait || orientation == UIInterfaceOrientation::portraitUpsideDown)
        return insets.top >= 44;
    return insets.left > 0 || insets.right > 0;
}

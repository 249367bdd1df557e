// The remote configuration is fetched from a server and read by the landing screen's keys.
#include "Platform/Cloud/RemoteConfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    const auto document = parseRemoteConfigDocument(Data(bytes, count));
    if (!document) return 0;
    for (const auto& entry : *document) {
        const RemoteConfigValue value(entry.second);
        (void)value.stringValue();
        (void)value.numberValue();
        (void)value.boolValue();
        (void)value.numberDescription();
    }
    return 0;
}

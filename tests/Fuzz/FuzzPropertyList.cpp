// Property lists: any bytes through the XML and binary readers, then as a preferences
// suite's file read at launch and written back on the next change.
#include "FuzzScratch.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    const auto& scratch = fuzz::scratchFolder();
    const Data data(bytes, count);
    if (const auto value = PropertyList::read(data)) {
        // What reads must write as XML that reads back and writes the same again (XML dates
        // keep whole seconds, so the first write may round).
        const Data xml = PropertyList::writeXML(*value);
        const auto again = PropertyList::read(xml);
        if (!again || PropertyList::writeXML(*again) != xml) __builtin_trap();
    }

    const auto preferences = scratch / "home/Library/Preferences";
    std::filesystem::create_directories(preferences);
    {
        std::ofstream file(preferences / "Fuzzed.plist", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    }
    UserDefaults::resetForTesting();
    const auto suite = UserDefaults::suite("Fuzzed");
    for (const auto& entry : suite->dictionaryRepresentation()) {
        (void)suite->boolForKey(entry.first);
        (void)suite->integerForKey(entry.first);
        (void)suite->doubleForKey(entry.first);
        (void)suite->stringForKey(entry.first);
        (void)suite->dataForKey(entry.first);
    }
    suite->set(true, "opened");
    if (!suite->synchronize()) __builtin_trap();
    UserDefaults::resetForTesting();
    if (!UserDefaults::suite("Fuzzed")->boolForKey("opened")) __builtin_trap();
    return 0;
}

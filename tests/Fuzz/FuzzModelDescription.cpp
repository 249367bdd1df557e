// A model folder's description file arrives with downloaded models.
#include "Platform/CoreML/MLModelDescriptionReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    try {
        const MLModelDescription description = readModelDescription(std::string(reinterpret_cast<const char*>(bytes), count));
        if (description.inputs.empty() || description.outputs.empty()) __builtin_trap();
    } catch (const MLModelError&) {
        // The only failure callers are told to expect.
    }
    return 0;
}

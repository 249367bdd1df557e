// Downloaded archives: the extractor with its cipher and staging, into a fresh folder.
// Whatever the bytes, nothing may appear outside the destination and a failure leaves it empty.
#include "FuzzScratch.h"
#include "Platform/Zip/ZipExtractor.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    namespace fs = std::filesystem;
    const fs::path& scratch = fuzz::scratchFolder();
    const fs::path archive = scratch / "item.zip", destination = scratch / "out" / "item";
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    }
    // Both with the catalogue's password and without one, as either may meet any archive.
    for (const bool withPassword : {true, false}) {
        bool succeeded = false;
        const std::optional<std::string> password = withPassword ? std::optional<std::string>("fuzz-secret") : std::nullopt;
        ZipExtractor::extract(archive.string(), destination.string(), true, password, nullptr,
                              [&](const std::string&, bool ok, const std::optional<ZipError>&) { succeeded = ok; });
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(scratch / "out", ec))
            if (entry.path() != destination) __builtin_trap();  // something left the destination
        if (!succeeded && fs::exists(destination, ec) && !fs::is_empty(destination, ec)) __builtin_trap();
        fs::remove_all(scratch / "out", ec);
    }
    return 0;
}

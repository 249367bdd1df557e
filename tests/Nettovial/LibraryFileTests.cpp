// The built library exports the class and the version symbols, keeps its copy of the
// HTTP client private, and the program loads it at start.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(NettovialLibrary, ExportsTheVersionSymbolsAndTheClassOnly) {
    void* library = dlopen(NETTOVIAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* number = static_cast<const double*>(dlsym(library, "NettovialVersionNumber"));
    const auto* text = static_cast<const unsigned char*>(dlsym(library, "NettovialVersionString"));
    ASSERT_NE(number, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*number, 1.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), "@(#)PROGRAM:Nettovial  PROJECT:Lumo-1\n");
    EXPECT_NE(dlsym(library, "_ZN9Nettovial12shareManagerEv"), nullptr);
    // A program with its own copy of the platform must not see the library's.
    EXPECT_EQ(dlsym(library, "_ZN7RunLoop4mainEv"), nullptr);
    dlclose(library);
}

TEST(NettovialLibrary, QuelmoravintLoadsItAtStart) {
    // The dynamic loader lists what it maps for the program and stops before main.
    const std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + QUELMORAVINT_EXECUTABLE + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) listing += buffer;
    pclose(pipe);
    const auto line = listing.find("libNettovial.so");
    ASSERT_NE(line, std::string::npos) << listing;
    const std::string entry = listing.substr(line, listing.find('\n', line) - line);
    EXPECT_EQ(entry.find("not found"), std::string::npos) << entry;
    EXPECT_NE(entry.find("=> /"), std::string::npos) << entry;
}

}  // namespace

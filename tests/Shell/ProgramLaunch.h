#pragma once
// Starting the built program from a test: an installation of its own (executable, module, models
// and a fresh home), headless, with its output in files beside it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ProgramLaunch {

struct Installation {
    std::filesystem::path root, program, module, models, home;
};

// Per process, so that two runs of the suite at once keep apart.
std::filesystem::path scratch(const std::string& name);
// The program beside its own copy of the module (it loads the one beside itself), the models,
// and a fresh home.
Installation install(const std::string& name);
// Headless, in the installation's home and models, on the build's bundle.
std::vector<std::string> settingsFor(const Installation& at);
// A returning user: the landing screen comes first, without onboarding.
void seedReturningUser(const Installation& at);
// Starts the program with the test's environment and the settings over it; its standard output
// and error go to `out` and `err` in the installation's root. -1 when it could not be started.
pid_t start(const Installation& at, const std::vector<std::string>& settings);

std::string contentsOf(const std::filesystem::path& file);
// Polls until `ready` or the deadline; a start under the sanitizers takes seconds.
bool eventually(const std::function<bool()>& ready, std::chrono::seconds deadline = std::chrono::seconds(120));
// The program's status once it ended, or -1 when it had to be killed or died of a signal.
int statusOnceEnded(pid_t program, std::chrono::seconds deadline);

}  // namespace ProgramLaunch

/*
 * Lays out a private copy of the program in a temporary folder, spawns it there and waits for it
 * with deadlines. install() makes the paths, settingsFor() turns them into environment entries,
 * and start() spawns the process with its output going to files that contentsOf() can read while
 * it runs. seedReturningUser() has to come between install() and start(). Each started process
 * should be handed to statusOnceEnded() once, which also reaps it.
 */
#include "ProgramLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace ProgramLaunch {

fs::path scratch(const std::string& name) {
    return fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
}

Installation install(const std::string& name) {
    Installation at;
    at.root = scratch(name);
    // The same name gives the same folder within one process, so an earlier case's files may still
    // be here; copy_file would throw on finding them.
    fs::remove_all(at.root);
    for (const char* folder : {"bin", "models", "home"}) fs::create_directories(at.root / folder);
    at.program = at.root / "bin" / "Quelmoravint";
    std::error_code elsewhere;
    // A hard link saves the copy but works only within one file system. The error code, in place
    // of an exception, lets the copy take over when linking fails.
    fs::create_hard_link(QUELMORAVINT_EXECUTABLE, at.program, elsewhere);
    if (elsewhere) fs::copy_file(QUELMORAVINT_EXECUTABLE, at.program);
#ifdef DEFERRED_MODULE
    at.module = at.root / "bin" / fs::path(DEFERRED_MODULE).filename();
    // Copied, never linked: a link shares its bytes with the built file, so a test that damages
    // its module would damage the build's too. The same holds for the models below.
    fs::copy_file(DEFERRED_MODULE, at.module);
#endif
    at.models = at.root / "models";
    for (const auto& entry : fs::directory_iterator(MODELS_DIR))
        if (entry.path().extension() == ".tflite") fs::copy_file(entry.path(), at.models / entry.path().filename());
    at.home = at.root / "home";
    return at;
}

std::vector<std::string> settingsFor(const Installation& at) {
    // The resources are the one path outside the installation: they are read where the build put
    // them, so tests must leave them unchanged.
    return {"BRELLUM_HEADLESS=1",
            "HOME=" + at.home.string(),
            "BRELLUM_HOME=" + (at.home / "Brellum").string(),
            "BRELLUM_PHOTO_LIBRARY=" + at.home.string(),
            "BRELLUM_MODELS=" + at.models.string(),
            "BRELLUM_RESOURCES=" + (fs::path(QUELMORAVINT_EXECUTABLE).parent_path() / "Resources").string()};
}

void seedReturningUser(const Installation& at) {
    // Has to lie under the BRELLUM_HOME that settingsFor() gives, or the program would not find
    // it. With a stored count of 1, the next launch is the second.
    const std::filesystem::path preferences = at.home / "Brellum" / "Library" / "Preferences";
    std::filesystem::create_directories(preferences);
    std::ofstream(preferences / "com.brellum.Quelmoravint.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>LAUNCH_COUNT</key><integer>1</integer><key>SHOULD_SHOW_ONBOARDING</key><false/>"
           "</dict></plist>\n";
}

pid_t start(const Installation& at, const std::vector<std::string>& settings) {
    // The test's own environment, less what the settings give (the test runner sets a home too).
    const auto given = [&](const std::string& entry) {
        // Compares the names up to and including the equals sign: for HOME=/x that is five
        // characters, so HOMEPAGE=y does not match.
        for (const auto& setting : settings)
            if (entry.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0) return true;
        return false;
    };
    std::vector<std::string> environment(settings);
    // With two entries of one name it would be open which of them the program reads, so those
    // already given are left out.
    for (char** entry = environ; *entry; ++entry)
        if (!given(*entry)) environment.emplace_back(*entry);
    std::vector<char*> pointers;
    // These point into the strings of environment, which must not change or go away before the
    // spawn; the null after them ends the list.
    for (auto& entry : environment) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    // Both files are opened in the child, as descriptors 1 and 2, and emptied of any earlier run's
    // output.
    posix_spawn_file_actions_addopen(&output, 1, (at.root / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&output, 2, (at.root / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = at.program.string();
    char* arguments[] = {program.data(), nullptr};
    pid_t started = -1;
    // posix_spawn returns its error instead of setting errno, and the pid is unspecified after a
    // failure, hence the reset to -1.
    if (posix_spawn(&started, program.c_str(), &output, nullptr, arguments, pointers.data()) != 0) started = -1;
    posix_spawn_file_actions_destroy(&output);
    return started;
}

// A file that does not exist yet gives an empty string, so callers can poll it right after the
// start.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool eventually(const std::function<bool()>& ready, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so it is tried at least once even with a deadline
    // of zero.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int statusOnceEnded(pid_t program, std::chrono::seconds deadline) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the program still runs, so it can be polled. Once it
    // gives the pid, the process is reaped and must not be waited for again.
    if (!eventually([&] { return waitpid(program, &status, WNOHANG) == program; }, deadline)) {
        kill(program, SIGKILL);
        // Nothing can catch SIGKILL, so this blocking wait comes to an end and leaves no zombie
        // behind.
        waitpid(program, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ProgramLaunch

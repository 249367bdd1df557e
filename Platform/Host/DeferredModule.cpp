#include "Platform/Host/DeferredModule.h"

#include "Platform/Foundation/SHA256.h"
#include "Platform/Host/ProgramEnd.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct Loading {
    std::mutex lock;
    std::condition_variable done;
    std::vector<void*> targets;          // filled once, when the module is loaded
    const char* const* names = nullptr;  // the stubs' symbols, for the main thread's report
    bool busy = false;                   // the loading thread is at work
    bool ending = false;                 // the program has begun to end
};

// Never destroyed: the loading thread may still run while the program ends.
Loading& loading() {
    static Loading* state = new Loading;
    return *state;
}

[[noreturn]] void waitForTheEnd() {
    for (;;) pause();
}

// Why the module at `path` is not the one the stubs were made for, if it is not: mapping a cut
// file faults in the middle of the loader, and another build's module has the same names for
// functions that do something else.
std::optional<std::string> moduleProblem(const std::string& path, const DeferredModule::Stubs& stubs) {
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0)
        return "cannot load a part of the program: " + path + ": " + std::strerror(errno);
    const bool sized = S_ISREG(facts.st_mode) && static_cast<std::uint64_t>(facts.st_size) == stubs.size;
    if (!sized || sha256HexOfFile(path) != std::optional<std::string>(stubs.digest))
        return path + " is damaged or comes from another build (build the program again)";
    return std::nullopt;
}

void load(const std::string& path, const DeferredModule::Stubs& stubs, const std::function<void()>& loaded) {
    if (const auto problem = moduleProblem(path, stubs)) DeferredModule::stop(*problem);
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) DeferredModule::stop(std::string("cannot load a part of the program: ") + dlerror());
    std::vector<void*> targets(stubs.count);
    for (std::size_t i = 0; i < stubs.count; ++i)
        if (!(targets[i] = dlsym(module, stubs.names[i])))
            DeferredModule::stop(path + " lacks " + stubs.names[i] + " (build the program again)");
    // From here on the stubs jump straight to the module.
    for (std::size_t i = 0; i < stubs.count; ++i) __atomic_store_n(&stubs.slots[i], targets[i], __ATOMIC_RELEASE);
    Loading& state = loading();
    bool ending = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.targets = std::move(targets);
        ending = state.ending;
    }
    state.done.notify_all();
    // The model check must not start once the program ends: its statics may be gone.
    if (ending) waitForTheEnd();
    if (loaded) loaded();
}

}  // namespace

void DeferredModule::loadInBackground(const std::string& path, const Stubs& stubs, std::function<void()> loaded) {
    Loading& state = loading();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.busy = true;
        state.names = stubs.names;
    }
    std::thread([path, stubs, loaded = std::move(loaded)] {
        load(path, stubs, loaded);
        Loading& state = loading();
        std::lock_guard<std::mutex> guard(state.lock);
        state.busy = false;
    }).detach();
}

void DeferredModule::settleBeforeExit(int status) {
    Loading& state = loading();
    std::lock_guard<std::mutex> guard(state.lock);
    state.ending = true;
    if (!state.busy) return;
    std::fflush(nullptr);
    _exit(status);
}

// Every exit settles first, whoever calls it: Xlib's when the display goes away or when an X
// error reaches its default handler, a library's, our own. A hook registered with atexit would
// come too late, as exit runs its handlers newest first and the module's statics register their
// destructors while it loads; and the loader, still in dlopen, would hold exit's last step. The
// executable exports this definition (CMakeLists.txt), so the libraries' calls reach it too.
// Once the program has taken its end over, no exit runs the destructors beneath its workers.
extern "C" void exit(int status) noexcept {
    DeferredModule::settleBeforeExit(status);
    if (ProgramEnd::isTakenOver()) ProgramEnd::now(status);
    using Exit = void (*)(int);
    static const auto next = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
    next(status);
    __builtin_unreachable();
}

void DeferredModule::stop(const std::string& problem) {
    Loading& state = loading();
    // Held until the process is gone, so that an ending program cannot exit meanwhile.
    state.lock.lock();
    if (state.ending) {
        state.lock.unlock();
        waitForTheEnd();
    }
    std::fprintf(stderr, "Quelmoravint: %s\n", problem.c_str());
    std::fflush(nullptr);
    _exit(1);
}

extern "C" void* brellumDeferredResolve(std::size_t index) noexcept {
    Loading& state = loading();
    std::unique_lock<std::mutex> guard(state.lock);
    if (state.targets.empty() && gettid() == getpid()) {
        const char* name = state.names ? state.names[index] : "a deferred function";
        std::fprintf(stderr, "Quelmoravint: the main thread waits for the deferred module (%s)\n", name);
    }
    state.done.wait(guard, [&] { return !state.targets.empty(); });
    return state.targets[index];
}

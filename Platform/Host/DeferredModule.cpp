#include "Platform/Host/DeferredModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Loading {
    std::mutex lock;
    std::condition_variable done;
    std::vector<void*> targets;  // filled once, when the module is loaded
};

// Never destroyed: the loading thread may still run while the program ends.
Loading& loading() {
    static Loading* state = new Loading;
    return *state;
}

[[noreturn]] void stop(const std::string& problem) {
    std::fprintf(stderr, "Quelmoravint: %s\n", problem.c_str());
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void DeferredModule::loadInBackground(const std::string& path, const Stubs& stubs, std::function<void()> loaded) {
    std::thread([path, stubs, loaded = std::move(loaded)] {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) stop(std::string("cannot load a part of the program: ") + dlerror());
        std::vector<void*> targets(stubs.count);
        for (std::size_t i = 0; i < stubs.count; ++i)
            if (!(targets[i] = dlsym(module, stubs.names[i])))
                stop(path + " lacks " + stubs.names[i] + " (build the program again)");
        // From here on the stubs jump straight to the module.
        for (std::size_t i = 0; i < stubs.count; ++i) __atomic_store_n(&stubs.slots[i], targets[i], __ATOMIC_RELEASE);
        Loading& state = loading();
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.targets = std::move(targets);
        }
        state.done.notify_all();
        if (loaded) loaded();
    }).detach();
}

extern "C" void* brellumDeferredResolve(std::size_t index) noexcept {
    Loading& state = loading();
    std::unique_lock<std::mutex> guard(state.lock);
    state.done.wait(guard, [&] { return !state.targets.empty(); });
    return state.targets[index];
}

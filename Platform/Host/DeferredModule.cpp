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
    bool ready = false;
    std::thread::id loader;
    std::vector<void*> targets;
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

void DeferredModule::loadInBackground(const std::string& path, const Stubs& stubs, std::function<void()> ready) {
    std::thread([path, stubs, ready = std::move(ready)] {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) stop(std::string("cannot load a part of the program: ") + dlerror());
        std::vector<void*> targets(stubs.count);
        for (std::size_t i = 0; i < stubs.count; ++i)
            if (!(targets[i] = dlsym(module, stubs.names[i])))
                stop(path + " lacks " + stubs.names[i] + " (build the program again)");
        Loading& state = loading();
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.targets = targets;
            state.loader = std::this_thread::get_id();
        }
        if (ready) ready();
        // From here on the stubs jump straight to the module.
        for (std::size_t i = 0; i < stubs.count; ++i) __atomic_store_n(&stubs.slots[i], targets[i], __ATOMIC_RELEASE);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.ready = true;
        }
        state.done.notify_all();
    }).detach();
}

extern "C" void* brellumDeferredResolve(std::size_t index) noexcept {
    Loading& state = loading();
    std::unique_lock<std::mutex> guard(state.lock);
    if (std::this_thread::get_id() != state.loader) state.done.wait(guard, [&] { return state.ready; });
    return state.targets[index];
}

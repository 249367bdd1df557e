#include "Platform/Host/HeadlessHost.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIApplication.h"

#include <csignal>
#include <functional>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

// Signals cannot touch the run loop; a short watch turns the flag into a stop.
constexpr double kSignalPoll = 0.1;

void watchForStop(UIApplication& application) {
    RunLoop::main().schedule(kSignalPoll, [&application] {
        if (!stopRequested) return watchForStop(application);
        application.terminate();
        RunLoop::main().stop();
    });
}
}  // namespace

int HeadlessHost::run(UIApplication& application) {
    stopRequested = 0;
    auto previousInt = std::signal(SIGINT, requestStop);
    auto previousTerm = std::signal(SIGTERM, requestStop);
    Log::print("Quelmoravint: running headless (no display)");
    watchForStop(application);
    RunLoop::main().run();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return 0;
}

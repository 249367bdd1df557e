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
        // A save the user asked for finishes first, as in the window.
        application.whenBackgroundTasksEnd([&application] {
            application.terminate();
            RunLoop::main().stop();
        });
    });
}
}  // namespace

void HeadlessHost::catchStopSignals() {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

int HeadlessHost::run(UIApplication& application) {
    catchStopSignals();
    Log::print("Quelmoravint: running headless (no display)");
    watchForStop(application);
    RunLoop::main().run();
    stopRequested = 0;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return 0;
}

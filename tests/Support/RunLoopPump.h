#pragma once
// Runs the main run loop until a condition holds, for tests whose work comes back from
// other threads (transfers, worker queues). False when about ten seconds of real time ran out.

#include "Platform/Dispatch/RunLoop.h"

#include <chrono>
#include <functional>
#include <thread>

inline bool pumpRunLoopUntil(const std::function<bool()>& done, double limitSeconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    for (;;) {
        RunLoop::main().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
}

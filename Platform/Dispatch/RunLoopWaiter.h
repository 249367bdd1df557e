#pragma once
// How the main run loop sleeps when it has nothing to do, for a host that must also wait for its
// window system: wait(seconds) returns on an event of its own, on wake() or after the seconds
// (negative: no limit); wake() may be called from any thread. Unset (nulls): a plain condition.

#include <functional>

void RunLoopSetWaiter(std::function<void(double)> wait, std::function<void()> wake);

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/RunLoopWaiter.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Timers are ordered by fire time, then by scheduling order, so equal times keep FIFO.
using TimerKey = std::pair<double, RunLoop::TimerID>;

struct LoopState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<RunLoop::Block> performed;
    std::map<TimerKey, RunLoop::Block> timers;
    std::unordered_map<RunLoop::TimerID, TimerKey> timerKeys;
    std::vector<RunLoop::Block> endOfTurn;
    RunLoop::TimerID nextID = 1;
    bool manual = false;
    double manualNow = 0;
    Clock::time_point start = Clock::now();
    long outstanding = 0;
    bool stopRequested = false;
    double idle = 0;
    std::function<void(double)> wait;
    std::function<void()> wake;

    double nowLocked() const {
        if (manual) return manualNow;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

LoopState& state() {
    // Never destroyed: worker threads may still post while the process exits.
    static LoopState* loop = new LoopState();
    return *loop;
}

// Wakes run() wherever it sleeps.
void wakeUp(LoopState& s) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        wake = s.wake;
    }
    s.changed.notify_all();
    if (wake) wake();
}

// The first timer that was due and scheduled when the turn began. Timers are taken one at a
// time, so a block that cancels a later timer of the same turn keeps it from running.
bool takeDueTimerLocked(LoopState& s, double now, RunLoop::TimerID firstNew, RunLoop::Block& due) {
    if (s.timers.empty()) return false;
    auto first = s.timers.begin();
    if (first->first.first > now || first->first.second >= firstNew) return false;
    s.timerKeys.erase(first->first.second);
    due = std::move(first->second);
    s.timers.erase(first);
    return true;
}

// Runs the blocks queued for the end of the turn; false when there were none.
bool runEndOfTurn(LoopState& s) {
    std::vector<RunLoop::Block> endOfTurn;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        endOfTurn.swap(s.endOfTurn);
    }
    for (auto& block : endOfTurn) {
        if (block) block();
    }
    return !endOfTurn.empty();
}

// Runs one turn (queued blocks, then due timers in time order) and the end-of-turn blocks;
// false when there was nothing to do.
bool runOneTurn(LoopState& s, bool takeTimers) {
    std::deque<RunLoop::Block> performed;
    double now;
    RunLoop::TimerID firstNew;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        performed.swap(s.performed);
        now = s.nowLocked();
        firstNew = s.nextID;
    }
    bool ran = !performed.empty();
    for (auto& block : performed) {
        if (block) block();
    }
    for (RunLoop::Block due; takeTimers; due = nullptr) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!takeDueTimerLocked(s, now, firstNew, due)) break;
        }
        ran = true;
        if (due) due();
    }
    const bool ranEndOfTurn = runEndOfTurn(s);
    return ran || ranEndOfTurn;
}

// Without timers, only what is already queued runs: advance() fires the timers itself.
void drain(LoopState& s, bool takeTimers) {
    for (;;) {
        if (runOneTurn(s, takeTimers)) continue;
        std::unique_lock<std::mutex> lock(s.mutex);
        auto runnable = [&] {
            return !s.performed.empty() || !s.endOfTurn.empty() ||
                   (takeTimers && !s.timers.empty() && s.timers.begin()->first.first <= s.nowLocked());
        };
        if (runnable()) continue;
        if (s.outstanding == 0) return;
        // Work on other queues may still post back here: wait for it.
        s.changed.wait(lock, [&] { return runnable() || s.outstanding == 0; });
    }
}

}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

double RunLoop::now() const {
    LoopState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.nowLocked();
}

void RunLoop::useManualClock(bool manual) {
    LoopState& s = state();
    // Dropped blocks are destroyed outside the lock: they may own objects that post.
    std::deque<Block> performed;
    std::map<TimerKey, Block> timers;
    std::vector<Block> endOfTurn;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.manual = manual;
    s.manualNow = 0;
    s.start = Clock::now();
    performed.swap(s.performed);
    timers.swap(s.timers);
    s.timerKeys.clear();
    endOfTurn.swap(s.endOfTurn);
    s.stopRequested = false;
}

bool RunLoop::isManualClock() const {
    LoopState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.manual;
}

void RunLoop::perform(Block block) {
    LoopState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.performed.push_back(std::move(block));
    }
    wakeUp(s);
}

RunLoop::TimerID RunLoop::schedule(double delay, Block block) {
    LoopState& s = state();
    TimerID id;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        id = s.nextID++;
        TimerKey key{s.nowLocked() + (delay > 0 ? delay : 0), id};
        s.timers.emplace(key, std::move(block));
        s.timerKeys.emplace(id, key);
    }
    wakeUp(s);
    return id;
}

void RunLoop::cancel(TimerID id) {
    LoopState& s = state();
    Block dropped;  // destroyed outside the lock: it may own objects that cancel in turn
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.timerKeys.find(id);
    if (found == s.timerKeys.end()) return;
    auto timer = s.timers.find(found->second);
    dropped = std::move(timer->second);
    s.timers.erase(timer);
    s.timerKeys.erase(found);
}

void RunLoop::run() {
    LoopState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopRequested = false;
    }
    for (;;) {
        while (runOneTurn(s, true)) {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.stopRequested) return;
        }
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.stopRequested) return;
        if (!s.performed.empty()) continue;
        const auto asleep = Clock::now();
        if (s.wait && !s.manual) {
            const double wait = s.timers.empty() ? -1 : std::max(0.0, s.timers.begin()->first.first - s.nowLocked());
            auto waiter = s.wait;
            lock.unlock();
            waiter(wait);
            lock.lock();
        } else if (s.timers.empty()) {
            s.changed.wait(lock);
        } else if (s.manual) {
            // Time does not pass by itself on the manual clock; wait for new work.
            s.changed.wait(lock);
        } else {
            double wait = s.timers.begin()->first.first - s.nowLocked();
            s.changed.wait_for(lock, std::chrono::duration<double>(wait > 0 ? wait : 0));
        }
        s.idle += std::chrono::duration<double>(Clock::now() - asleep).count();
    }
}

void RunLoopSetWaiter(std::function<void(double)> wait, std::function<void()> wake) {
    LoopState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wait = std::move(wait);
    s.wake = std::move(wake);
}

double RunLoop::idleSeconds() const {
    LoopState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.idle;
}

void RunLoop::stop() {
    LoopState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopRequested = true;
    }
    wakeUp(s);
}

void RunLoop::runUntilIdle() { drain(state(), true); }

void RunLoop::advance(double seconds) {
    LoopState& s = state();
    double target;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.manual) {
            std::fprintf(stderr, "Fatal error: RunLoop::advance needs the manual clock\n");
            std::abort();
        }
        target = s.manualNow + (seconds > 0 ? seconds : 0);
    }
    runUntilIdle();
    for (;;) {
        // One timer at a time, each followed by all the work it causes, so that
        // blocks due at the same time run in the order they were scheduled.
        Block due;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.timers.empty() || s.timers.begin()->first.first > target) {
                s.manualNow = target;
                break;
            }
            auto first = s.timers.begin();
            if (first->first.first > s.manualNow) s.manualNow = first->first.first;
            s.timerKeys.erase(first->first.second);
            due = std::move(first->second);
            s.timers.erase(first);
        }
        if (due) due();
        due = nullptr;
        runEndOfTurn(s);
        drain(s, false);
    }
    runUntilIdle();
}

void RunLoop::performAtEndOfTurn(Block block) {
    LoopState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.endOfTurn.push_back(std::move(block));
    }
    wakeUp(s);
}

void RunLoop::beginWork() {
    LoopState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.outstanding;
}

void RunLoop::endWork() {
    LoopState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.outstanding;
    }
    s.changed.notify_all();
}

/*
 * Ends the process with _exit, which skips exit handlers and stdio's own flushing, so buffered
 * output is written out first.
 */
#include "Platform/Host/ProgramEnd.h"

#include "Platform/Host/DeferredModule.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> takenOver{false};
}  // namespace

void ProgramEnd::takeOver() { takenOver = true; }

bool ProgramEnd::isTakenOver() { return takenOver; }

void ProgramEnd::now(int status) {
    DeferredModule::settleBeforeExit(status);
    std::fflush(nullptr);
    _exit(status);
}

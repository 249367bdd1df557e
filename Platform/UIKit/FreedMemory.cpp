#include "Platform/UIKit/FreedMemory.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <malloc.h>

#include <atomic>

namespace FreedMemory {

void releaseSoon() {
    static std::atomic<bool> pending{false};
    if (pending.exchange(true)) return;
    // On the next turn, so that the screen's views and their pictures have gone too.
    DispatchQueue::main()->async([] {
        pending.store(false);
        malloc_trim(0);
    });
}

}  // namespace FreedMemory

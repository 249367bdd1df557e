/*
 * Finds a change by local identifier, so any snapshot of the same asset will do.
 */
#include "Platform/Photos/PHChange.h"

std::shared_ptr<PHObjectChangeDetails> PHChange::changeDetailsForObject(const PHObject& object) const {
    auto found = details_.find(object.localIdentifier());
    return found == details_.end() ? nullptr : found->second;
}

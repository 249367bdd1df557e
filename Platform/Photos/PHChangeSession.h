#pragma once
// Internal to Photos: the requests a change block makes, collected per thread while the
// library runs the block.

#include <memory>
#include <vector>

class PHAssetChangeRequest;

namespace PHChangeSession {
void begin();
std::vector<std::shared_ptr<PHAssetChangeRequest>> end();
// False outside a change block.
bool add(const std::shared_ptr<PHAssetChangeRequest>& request);
}  // namespace PHChangeSession

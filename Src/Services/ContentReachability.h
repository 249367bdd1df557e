#pragma once
// The network monitor of a content picker whose items download on demand: it reloads the
// picker whenever the network is reachable, so cells start their downloads again.

#include <functional>
#include <memory>

class Reachability;

// A monitor reporting on the main queue that runs `reload` whenever the network is
// reachable; none after "Unable to start notifier". The owner stops it when it goes.
std::shared_ptr<Reachability> startContentReachability(std::function<void()> reload);

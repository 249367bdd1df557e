#pragma once
// Runs the application without a display: the main run loop on the steady clock until
// SIGINT or SIGTERM, after which the application is told it terminates once its background
// tasks (a save in flight) have ended.

class UIApplication;

class HeadlessHost {
public:
    // From the launch on, so that a stop asked for before the main loop runs is not lost: the
    // loop then ends at once, and the program ends as if asked while running.
    static void catchStopSignals();
    int run(UIApplication& application);
};

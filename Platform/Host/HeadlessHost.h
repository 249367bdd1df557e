#pragma once
// Runs the application without a display: the main run loop on the steady clock until
// SIGINT or SIGTERM, after which the application is told it terminates.

class UIApplication;

class HeadlessHost {
public:
    int run(UIApplication& application);
};

// Installs the host as the application's main loop when the program links it.
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/WindowHost.h"
#include "Platform/UIKit/UIApplication.h"

#include <cstdlib>
#include <string>

namespace {
int runHost(UIApplication& application) {
    const char* forced = std::getenv("BRELLUM_HEADLESS");
    const bool headless = forced && std::string(forced) == "1";
    if (!headless && WindowHost::displayAvailable()) {
        WindowHost host;
        if (host.open()) return host.run(application);
    }
    return HeadlessHost().run(application);
}

const bool installed = (UIApplication::setRunner(runHost), true);
}  // namespace

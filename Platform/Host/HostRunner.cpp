// Installs the host as the application's main loop when the program links it, and opens
// its window with the launch screen before the application's launch code runs.
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/WindowHost.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UILaunchScreen.h"
#include "Platform/UIKit/UIWindow.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct EarlyWindow {
    std::unique_ptr<WindowHost> host;
    std::shared_ptr<UIWindow> launchScreen;
};

EarlyWindow& early() {
    static EarlyWindow window;
    return window;
}

bool wantsWindow() {
    const char* forced = std::getenv("BRELLUM_HEADLESS");
    const bool headless = forced && std::string(forced) == "1";
    return !headless && WindowHost::displayAvailable();
}

void presentLaunchScreen() {
    if (!wantsWindow()) return HeadlessHost::catchStopSignals();
    // A window that does not open now is tried again when the host runs: its signals stay
    // untouched until then, as SDL only takes them over from their default.
    auto host = std::make_unique<WindowHost>();
    if (!host->open()) return;
    early().launchScreen = UILaunchScreen::makeWindow();
    host->showFirstFrame();
    early().host = std::move(host);
}

int runHost(UIApplication& application) {
    // The application's own window is key by now.
    early().launchScreen.reset();
    if (auto host = std::move(early().host)) return host->run(application);
    if (wantsWindow()) {
        WindowHost host;
        if (host.open()) return host.run(application);
    }
    return HeadlessHost().run(application);
}

const bool installed = (UIApplication::setRunner(runHost), UILaunchScreen::setPresenter(presentLaunchScreen), true);
}  // namespace

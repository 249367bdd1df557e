#include "Platform/UIKit/UIApplicationMain.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UILaunchScreen.h"

int UIApplicationMain(int, char**, const std::optional<std::string>&, const std::optional<std::string>& delegateClassName) {
    // The launch screen is up before any of the application's own code runs.
    if (const auto& present = UILaunchScreen::presenter()) present();
    auto application = UIApplication::shared();
    auto delegate = delegateClassName ? UIApplication::makeDelegate(*delegateClassName) : nullptr;
    application->launch(delegate);
    if (const auto& runner = UIApplication::runner()) return runner(*application);
    // No host linked in: the main loop runs until something stops it.
    RunLoop::main().run();
    return 0;
}

// The program's entry: checks the trained models, then hands control to the application's
// main loop with AppDelegate.
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/Vision/VisionModels.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    // OpenMP workers of the model interpreter would otherwise spin between layers and take
    // processor time from the window's threads; the runtime reads this only as it loads.
    if (!std::getenv("OMP_WAIT_POLICY")) {
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);  // on failure, carry on with the default policy
    }
    // Without them the person mask and face checks of most editors cannot work: say so now.
    if (const auto problem = VisionModels::installationProblem()) {
        std::fprintf(stderr, "Quelmoravint: %s\n", problem->c_str());
        return 1;
    }
    return UIApplicationMain(argc, argv, std::nullopt, "AppDelegate");
}

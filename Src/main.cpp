// The program's entry: checks the trained models, then hands control to the application's
// main loop with AppDelegate.
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/Vision/VisionModels.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Without them the person mask and face checks of most editors cannot work: say so now.
    if (const auto problem = VisionModels::installationProblem()) {
        std::fprintf(stderr, "Quelmoravint: %s\n", problem->c_str());
        return 1;
    }
    return UIApplicationMain(argc, argv, std::nullopt, "AppDelegate");
}

// The program's entry: hands control to the application's main loop with AppDelegate. What only
// the model runs and the video player need loads once the launch screen is up, and the trained
// models are checked there before any editor can use them.
#include "Platform/Host/DeferredModule.h"
#include "Platform/Host/ProgramEnd.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UILaunchScreen.h"
#include "Platform/Vision/VisionModels.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#ifdef BRELLUM_DEFERRED_MODULE
extern "C" void* brellumDeferredSlots[];
extern "C" const char* const brellumDeferredNames[];
extern "C" const std::size_t brellumDeferredCount;
extern "C" const char brellumDeferredDigest[];
extern "C" const std::uint64_t brellumDeferredSize;
#endif

namespace {

// Without them the person mask and face checks of most editors cannot work: a missing,
// altered or refused model stops the program (an editor asking first is refused the same
// model on its own). Making every interpreter now also spares the first mask their set-up.
void checkModels() {
    if (const auto problem = VisionModels::installationProblem()) DeferredModule::stop(*problem);
}

void loadDeferred() {
#ifdef BRELLUM_DEFERRED_MODULE
    std::error_code unknown;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", unknown);
    DeferredModule::loadInBackground(
        (executable.parent_path() / BRELLUM_DEFERRED_MODULE).string(),
        {brellumDeferredSlots, brellumDeferredNames, brellumDeferredCount, brellumDeferredDigest, brellumDeferredSize},
        checkModels);
#else
    checkModels();
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The OpenMP runtime of the model interpreter reads this as it loads with the deferred
    // module: its workers then sleep between layers instead of spinning, leaving the processor
    // to the window's threads. A policy the user set stays.
    setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    const auto presentLaunchScreen = UILaunchScreen::presenter();
    UILaunchScreen::setPresenter([presentLaunchScreen] {
        if (presentLaunchScreen) presentLaunchScreen();
        loadDeferred();
    });
    ProgramEnd::takeOver();
    const int status = UIApplicationMain(argc, argv, std::nullopt, "AppDelegate");
    // The host's quit has waited for the saves in flight; workers still making pictures for the
    // screen are left as they are: no static destructor or library finalizer runs beneath them.
    // A returning main would reach the C library's own exit, not ours.
    ProgramEnd::now(status);
}

// The application's real screens in the window host's drawing path, headless, on the steady
// clock: the host turns 60 times a second, draws the key window when something changed and
// copies what it drew to a window surface. For each screen it prints the frames drawn and the
// processor time (all threads) per second at rest, and the frame times of a scripted gesture:
// the main thread's busy time from the end of one host turn to the end of the next, so event
// handling, display-link draws, compositing and the present all count. A memcpy of the whole
// window is printed beside them as the reference.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchSupport.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/Host/HostTouchInput.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Landing/NewLandingCV.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/ObjectRemoval/CanvasPanelView.h"
#include "Src/ObjectRemoval/EditingViewController.h"
#include "Src/ObjectRemoval/MTKDrawingView.h"
#include "Src/Shell/CommonConstants.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The renderer is built at scale 1.0, so points and pixels coincide and one frame takes 390 * 844
// * 4 = 1,316,640 bytes.
constexpr int kWidth = 390, kHeight = 844;
constexpr double kTurn = 1.0 / 60.0;
// In seconds: kSettle lets a new screen's animations and loading calm down before a measurement,
// and kRest is the least time a screen is measured at rest.
constexpr double kSettle = 2.0, kRest = 3.0;
// The move counts are intervals, not points: the paths run from 0 to the count inclusive, so the
// pan has 121 points and the flick 11. kRecomposites also sets how many copies the memcpy
// reference averages.
constexpr int kPanMoves = 120, kFlickMoves = 10, kRecomposites = 30;

// Only differences between two of these values mean anything, since the steady clock's epoch is
// arbitrary.
double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// A 2048 x 1536 photo stand-in with smooth tones and thin lines.
UIImageRef makePhoto() {
    // The divisors below are fitted to this size so that no tone wraps round in a byte: 2047 / 8,
    // 1535 / 6 and (2047 + 1535) / 14 all come to 255.
    const int w = 2048, h = 1536;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * 4];
            const bool line = x % 64 == 0 || y % 64 == 0;
            p[0] = line ? 20 : std::uint8_t(x / 8), p[1] = line ? 20 : std::uint8_t(y / 6);
            p[2] = line ? 20 : std::uint8_t((x + y) / 14), p[3] = 255;
        }
    return UIImage::create(CGImage::create(w, h, std::move(pixels)));
}

// Searches depth first, testing the root itself before its children, and returns the first view
// that is a T or derives from it. A null root or no match gives null, so the waiting phases can
// poll with it.
template <typename T>
std::shared_ptr<T> findView(const std::shared_ptr<UIView>& root) {
    if (!root) return nullptr;
    if (auto match = std::dynamic_pointer_cast<T>(root)) return match;
    for (const auto& child : root->subviews())
        if (auto found = findView<T>(child)) return found;
    return nullptr;
}

// Null while there is no key window or when its root controller is of another kind.
std::shared_ptr<UINavigationController> navigation() {
    auto window = UIWindow::keyWindow();
    return window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
}

// Frame times in milliseconds. With none recorded both results are 0, which avoids dividing by
// zero and dereferencing the end iterator.
struct Frames {
    std::vector<double> times;
    double mean() const {
        double sum = 0;
        for (double t : times) sum += t;
        return times.empty() ? 0 : sum / times.size();
    }
    double worst() const { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
};

// The host's drawing path without a display: the same renderer, a surface to present to.
class BenchHost {
public:
    // The input gets a function rather than a window, so the key window is looked up when it is
    // asked for and may appear or change after construction.
    BenchHost()
        : renderer_(kWidth, kHeight, 1.0), surface_(std::size_t(kWidth) * kHeight * 4),
          input_([] { return std::static_pointer_cast<UIView>(UIWindow::keyWindow()); },
                 [](const UIEvent& event) { UIApplication::shared()->sendEvent(event); }) {}

    // Blocks until turn() finds no phases left and stops the loop. script() has to fill the list
    // first, or the very first turn ends the run.
    int run() {
        scheduleTurn();
        RunLoop::main().run();
        return failed_ ? 1 : 0;
    }

private:
    // One phase of the script: called at the start of each turn until it returns true.
    using Phase = std::function<bool()>;

    // Schedules a single turn; turn() asks for the next one after its own work, so slow turns
    // cannot overlap or queue up.
    void scheduleTurn() {
        RunLoop::main().schedule(kTurn, [this] { turn(); });
    }

    void turn() {
        // At most one phase finishes per turn, and its successor gets its first call on the next
        // turn. Phases act before the draw, so the input they send can show in the same turn's
        // frame.
        if (!phases_.empty() && phases_.front()()) phases_.erase(phases_.begin());
        if (phases_.empty()) return RunLoop::main().stop();
        draw(false);
        // Busy time is the wall time since the last turn's end minus the growth of the loop's idle
        // time. With 20 ms between the ends and 15 ms of that idle, 5 ms is recorded.
        const double end = seconds(Clock::now()), idle = RunLoop::main().idleSeconds();
        if (recording_) recording_->times.push_back((end - lastTurnEnd_ - (idle - lastIdle_)) * 1000);
        // Updated on turns that are not recorded too, so a gesture's first sample is measured from
        // the turn just before it.
        lastTurnEnd_ = end;
        lastIdle_ = idle;
        scheduleTurn();
    }

    // Presents only when the renderer reports a frame. With force set, a frame is asked for even
    // though nothing changed, which recomposite() relies on.
    bool draw(bool force) {
        if (!renderer_.render(UIWindow::keyWindow(), force)) return false;
        present();
        return true;
    }

    // What the window host does with a drawn frame: copy what it drew to the window's surface.
    void present() {
        // Only the damaged areas are copied, row by row because an area can be narrower than the
        // window.
        for (const CGRect& area : renderer_.lastDamage()) {
            const std::size_t x = std::size_t(area.minX()), w = std::size_t(area.width());
            for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
                // One offset serves both buffers, so the surface must share the renderer's row
                // length. An area at x = 10 that is 20 wide starts 40 bytes into the row and
                // copies 80.
                const std::size_t at = y * renderer_.bytesPerRow() + x * 4;
                std::memcpy(surface_.data() + at, renderer_.pixels() + at, w * 4);
            }
        }
    }

    Phase wait(double duration) {
        // -1 means not started: script() builds all phases up front, so the time must count from
        // the phase's first call. The shared pointer lets the const lambda change the value and
        // keeps copies of the std::function on the same state.
        auto until = std::make_shared<double>(-1);
        return [until, duration] {
            if (*until < 0) *until = RunLoop::main().now() + duration;
            return RunLoop::main().now() >= *until;
        };
    }

    // Polls ready once per turn for up to 60 seconds from the first call. The pointer in what is
    // kept, not the text, so it has to outlive the phase; the callers pass literals.
    Phase waitFor(const char* what, std::function<bool()> ready) {
        auto deadline = std::make_shared<double>(-1);
        return [this, what, ready, deadline] {
            if (*deadline < 0) *deadline = RunLoop::main().now() + 60;
            // Tested before the deadline, so a condition that comes true on a late turn still
            // counts as met.
            if (ready()) return true;
            if (RunLoop::main().now() > *deadline) {
                std::fprintf(stderr, "%s never appeared\n", what);
                failed_ = true;
                phases_.clear();
                phases_.push_back([] { return true; });
            }
            return false;
        };
    }

    Phase atRest(const std::string& name) {
        // Holds the wall time and the processor time at the start, both in seconds; a negative
        // first value means the baseline is not taken yet.
        auto start = std::make_shared<std::pair<double, double>>(-1, 0);
        auto frames = std::make_shared<std::uint64_t>(0);
        return [this, name, start, frames] {
            const double now = seconds(Clock::now());
            if (start->first < 0) {
                *start = {now, BenchSupport::processorMilliseconds() / 1000};
                *frames = renderer_.framesDrawn();
                return false;
            }
            if (now - start->first < kRest) return false;
            // The phase is checked once per turn and overshoots kRest a little, so the rates use
            // the real span: 180 frames in 3.01 s are 59.8 frames/s. Processor time sums all
            // threads, so the percentage can pass 100.
            const double elapsed = now - start->first;
            std::printf("  %-34s at rest: %6.1f frames/s   %6.2f %% of a core\n", name.c_str(),
                        (renderer_.framesDrawn() - *frames) / elapsed,
                        100 * (BenchSupport::processorMilliseconds() / 1000 - start->second) / elapsed);
            return true;
        };
    }

    // Plays one pointer step per turn and records the turns' busy times until `after` seconds
    // past the last step (deceleration, ends of animations).
    Phase gesture(const std::string& name, std::function<std::vector<CGPoint>()> path, double after) {
        auto step = std::make_shared<std::size_t>(0);
        auto points = std::make_shared<std::vector<CGPoint>>();
        auto frames = std::make_shared<Frames>();
        auto until = std::make_shared<double>(-1);
        // The first call presses, the following ones drag, and the last point is sent as the
        // release: the flick's 11 points make one press, nine drags and one release.
        return [this, name, path, after, step, points, frames, until] {
            if (*step == 0) {
                *points = path();
                // Set before the press, so this turn's event handling and drawing fall into the
                // first sample.
                recording_ = frames.get();
                input_.press(points->front(), HostTouchInput::Fingers::one);
                ++*step;
                return false;
            }
            if (*step < points->size()) {
                const CGPoint p = (*points)[*step];
                if (++*step == points->size()) {
                    input_.release(p);
                    *until = RunLoop::main().now() + after;
                } else {
                    input_.drag(p);
                }
                return false;
            }
            if (RunLoop::main().now() < *until) return false;
            // Cleared before the phase ends, since the frames belong to this closure and go away
            // with it. It also keeps the printing and the memcpy timing below out of the samples.
            recording_ = nullptr;
            // The first frames show the stroke's start: where a one-off cost on the first move lands.
            double start = 0;
            for (std::size_t i = 0; i < std::min<std::size_t>(8, frames->times.size()); ++i)
                start = std::max(start, frames->times[i]);
            std::printf("  %-34s %3zu frames: mean %6.2f ms   worst %6.2f ms   worst of the first 8 %6.2f ms   "
                        "(mean %.1f x a memcpy of the window)\n",
                        name.c_str(), frames->times.size(), frames->mean(), frames->worst(), start,
                        frames->mean() / windowMemcpyMs());
            return true;
        };
    }

    // The same-run reference: a memcpy of the window's pixels.
    double windowMemcpyMs() {
        // The vector is filled with zeros before the clock starts, so the cost of first touching
        // its memory is not timed.
        std::vector<std::uint8_t> copy(surface_.size());
        const auto start = Clock::now();
        for (int i = 0; i < kRecomposites; ++i) std::memcpy(copy.data(), renderer_.pixels(), copy.size());
        const double ms = BenchSupport::millisecondsSince(start) / kRecomposites;
        // The floor keeps the callers' division defined if the clock measures nothing.
        return std::max(ms, 1e-6);
    }

    // Runs all its forced draws inside one turn and times each one directly, present included. The
    // turn itself is not recorded, as no gesture is active.
    Phase recomposite(const std::string& name) {
        return [this, name] {
            Frames frames;
            for (int i = 0; i < kRecomposites; ++i) {
                const auto start = Clock::now();
                draw(true);
                frames.times.push_back(BenchSupport::millisecondsSince(start));
            }
            std::printf("  %-34s full recomposite: mean %6.2f ms   worst %6.2f ms   (%.0f x a memcpy of the window)\n",
                        name.c_str(), frames.mean(), frames.worst(), frames.mean() / windowMemcpyMs());
            return true;
        };
    }

public:
    // Only queues the phases; nothing runs until run(). Their order matters, as each one relies on
    // the screen that the phases before it brought up.
    void script() {
        auto landing = [] {
            auto nav = navigation();
            auto screen = nav ? std::dynamic_pointer_cast<NewLandingViewController>(nav->topViewController()) : nullptr;
            // isViewLoaded() is asked first, so that polling does not itself make the controller
            // load its view.
            return screen && screen->isViewLoaded() && screen->view()->window() ? screen : nullptr;
        };
        auto tiles = [landing] {
            auto screen = landing();
            return screen ? findView<NewLandingCV>(screen->view()) : nullptr;
        };
        // A shared box that is empty for now: the lambdas below capture it, and the phase that
        // pushes the editor fills it later.
        auto editor = std::make_shared<std::shared_ptr<EditingViewController>>();
        auto canvas = [editor]() -> std::shared_ptr<MTKDrawingView> {
            // Null until the editor, its panel and the panel's drawing view all exist, so it can
            // be polled from the start.
            auto panel = *editor ? (*editor)->containerView.lock() : nullptr;
            return panel ? panel->drawingView : nullptr;
        };
        std::printf("Window: %d x %d points, host turns at 60 Hz, rest %.0f s\n", kWidth, kHeight, kRest);
        phases_.push_back(waitFor("the landing screen", [tiles] { return tiles() != nullptr; }));
        phases_.push_back(wait(kSettle));
        phases_.push_back(atRest("landing (hero video)"));
        phases_.push_back(gesture("landing flick through the tiles",
                                  [tiles] {
                                      auto list = tiles();
                                      // The bounds of a scrolling list move with its content, so
                                      // the start point is counted from minY() before it is
                                      // converted to window coordinates.
                                      const CGRect b = list->bounds();
                                      const CGPoint start = list->convertTo(
                                          CGPoint{b.midX(), b.minY() + b.height() * 0.8}, UIWindow::keyWindow().get());
                                      // The finger starts 80 % of the way down and moves up 30
                                      // points per turn, 300 in all.
                                      std::vector<CGPoint> points;
                                      for (int i = 0; i <= kFlickMoves; ++i)
                                          points.push_back({start.x, start.y - i * 30.0});
                                      return points;
                                  },
                                  1.5));
        // Completes in a single turn. The photo is handed over before the push, and navigation()
        // can be used unchecked because the landing wait has already found it.
        phases_.push_back([editor] {
            auto screen = UIStoryboard::make("Editing")->instantiateViewController<EditingViewController>(
                "EditingViewController");
            screen->setInputImage(makePhoto(), nullptr);
            *editor = screen;
            navigation()->pushViewController(screen, true);
            return true;
        });
        // Also waits for a running removal to finish, so that its work does not count towards the
        // editor's figures at rest.
        phases_.push_back(waitFor("the object-removal editor", [editor, canvas] {
            auto view = canvas();
            return view && view->window() && !(*editor)->isRemovalRunning();
        }));
        phases_.push_back(wait(kSettle));
        phases_.push_back(atRest("object-removal editor 2048 x 1536"));
        phases_.push_back(recomposite("editor"));
        phases_.push_back(gesture("editor one-finger pan (120 moves)",
                                  [canvas] {
                                      auto view = canvas();
                                      const CGRect b = view->bounds();
                                      std::vector<CGPoint> points;
                                      // Crosses from 10 % to 90 % of the width along one full sine
                                      // wave, 30 % of the height to either side of the middle. At
                                      // t = 0.25 the point is at 30 % of the width and at the
                                      // wave's extreme.
                                      for (int i = 0; i <= kPanMoves; ++i) {
                                          const double t = double(i) / kPanMoves;
                                          points.push_back(view->convertTo(
                                              CGPoint{b.minX() + b.width() * (0.1 + 0.8 * t),
                                                      b.midY() + b.height() * 0.3 * std::sin(t * 6.28318)},
                                              UIWindow::keyWindow().get()));
                                      }
                                      return points;
                                  },
                                  0.5));
        // Passes on its first call if no removal is running by then.
        phases_.push_back(waitFor("the end of the removal", [editor] { return !(*editor)->isRemovalRunning(); }));
        phases_.push_back(wait(kSettle));
        phases_.push_back(atRest("editor after the removal"));
    }

private:
    HostRenderer renderer_;
    std::vector<std::uint8_t> surface_;
    HostTouchInput input_;
    // The queued closures capture this, so the host must stay in place while they exist.
    std::vector<Phase> phases_;
    // Not owned: points into the running gesture's closure, and is null when no gesture is being
    // recorded.
    Frames* recording_ = nullptr;
    double lastTurnEnd_ = 0, lastIdle_ = 0;
    bool failed_ = false;
};

}  // namespace

int main() {
    const fs::path home = fs::temp_directory_path() / ("brellum-window-bench-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(home);
    fs::create_directories(home / "Pictures");
    setenv("BRELLUM_HOME", home.c_str(), 1);
    setenv("BRELLUM_PHOTO_LIBRARY", (home / "Pictures").c_str(), 1);
    // The final 0 keeps a value already in the environment, while the two settings above always
    // replace theirs.
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    // A returning user: the landing screen, not the onboarding.
    UserDefaults::standard()->set(std::int64_t{5}, CommonConstants::launchCountKey());
    UserDefaults::standard()->set(false, CommonConstants::shouldShowOnboardingKey());
    // The waits compare the loop's time with real durations, so it has to follow the real clock.
    RunLoop::main().useManualClock(false);
    int status = 0;
    // Installed before UIApplicationMain() so that the script takes the place of the normal run.
    // The result leaves through status, which main() passes to _exit().
    UIApplication::setRunner([&status](UIApplication& application) {
        BenchHost host;
        host.script();
        status = host.run();
        application.terminate();
        return status;
    });
    char name[] = "Quelmoravint";
    char* argv[] = {name, nullptr};
    UIApplicationMain(1, argv, std::nullopt, "AppDelegate");
    fs::remove_all(home);
    // Workers may still be finishing the application's last tasks: leave without running
    // the destructors of statics under them.
    std::fflush(stdout);
    // _exit() does not flush stdio either, so without the flush above buffered results could be
    // lost.
    _exit(status);
}

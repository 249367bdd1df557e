/*
 * Drives a real editor screen through synthesized touches, with time moved by hand. A picture with
 * dark objects at computed places is opened in a window; strokes over the same places remove them,
 * and the exported canvas shows whether each went. Undo and redo go through the screen's own
 * buttons. Every gesture ends in settle, which runs the queued work and the animations before
 * anything is read. The screen must be opened before strokes, history steps or canvas reads, and
 * not used after close.
 */
#include "tests/Support/EditorSoak.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/ObjectRemoval/EditingViewController.h"
#include "Src/ObjectRemoval/UndoRedoWrapper.h"
#include "tests/Support/TouchSynthesis.h"

#include <cmath>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kObjects = 10;
constexpr int kObjectSide = 12;

// Centres divide the width into 11 equal gaps, halfway down: at width 1100 they lie at 100, 200
// and so on to 1000. The picture and the strokes both use this, so they must keep agreeing on it.
CGPoint objectCentre(int index, CGSize size) {
    return {size.width * (index + 1) / (kObjects + 1), size.height / 2};
}

}  // namespace

// From here time passes for the run loop only when settle advances it.
EditorSoak::EditorSoak() { RunLoop::main().useManualClock(true); }

EditorSoak::~EditorSoak() { close(); }

UIImageRef EditorSoak::picture(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // The product of sine and cosine stays within -1 to 1, so tone runs from 170 to 210
            // and the other two channels stay at 110 or more. That is far from the objects' value
            // of 10, which the check in removeObject depends on.
            const auto tone = static_cast<std::uint8_t>(190 + 20 * std::sin(x * 0.7) * std::cos(y * 0.6));
            p[0] = tone;
            p[1] = static_cast<std::uint8_t>(tone - 30);
            p[2] = static_cast<std::uint8_t>(tone - 60);
            p[3] = 255;
        }
    for (int i = 0; i < kObjects; ++i) {
        const CGPoint centre = objectCentre(i, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
        for (int y = -kObjectSide / 2; y < kObjectSide / 2; ++y)
            for (int x = -kObjectSide / 2; x < kObjectSide / 2; ++x) {
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(centre.y + y) * width + centre.x + x) * 4];
                p[0] = p[1] = p[2] = 10;
            }
    }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

void EditorSoak::open(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset) {
    // Kept because removeObject works out its strokes in picture coordinates.
    pictureSize_ = picture->size();
    screen_ = UIStoryboard::make("Editing")->instantiateViewController<EditingViewController>("EditingViewController");
    screen_->setInputImage(picture, asset);
    window_ = UIWindow::make(UIApplication::shared()->connectWindowScene());
    navigation_ = UINavigationController::make(screen_);
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    UIApplication::shared()->becomeActive();
    settle();
    window_->layoutIfNeeded();
    // Made last, since it needs the window, which by now is visible and laid out.
    touches_ = std::make_unique<TouchSynthesis>(window_, [](const UIEvent& event) {
        UIApplication::shared()->sendEvent(event);
    });
}

bool EditorSoak::removeObject(int index) {
    auto canvas = screen_->containerView.lock()->drawingView;
    // Indexes past the last object wrap round, so 12 strokes over object 2 again.
    const CGPoint centre = objectCentre(index % kObjects, pictureSize_);
    // Long enough on screen for the pan to start, short enough to stay a small mark.
    const CGPoint from = canvas->convertTo(CGPoint{centre.x - 4 * kObjectSide, centre.y}, window_.get());
    // The stroke reaches 48 units to either side of the centre, in canvas coordinates, and is
    // converted to the window's, where the touches are sent.
    const CGPoint to = canvas->convertTo(CGPoint{centre.x + 4 * kObjectSide, centre.y}, window_.get());
    touches_->down({from});
    for (int step = 1; step <= 4; ++step)
        touches_->move({{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4}});
    touches_->up();
    settle();
    // The dark object is gone when its centre took the light texture around it.
    const auto after = canvas->exportImageAndMask().first;
    if (!after) return false;
    const auto& image = *after->cgImage();
    // The export may differ in size from the opened picture, so the centre is scaled: x 100 of
    // 1100 becomes 200 in an export 2200 wide.
    const int x = static_cast<int>(centre.x * image.width() / pictureSize_.width);
    const int y = static_cast<int>(centre.y * image.height() / pictureSize_.height);
    return image.row(y)[x * 4] > 60;
}

// Undo is capped at 100 steps, so a history that never empties cannot hang the run. The result
// counts the undos; redo stops early if it runs out.
int EditorSoak::walkHistory() {
    int steps = 0;
    while (steps < 100 && undo()) ++steps;
    for (int i = 0; i < steps && redo(); ++i) {}
    return steps;
}

bool EditorSoak::undo() {
    // Asking first means that a tap is sent only when there is a step to take.
    if (!screen_->undoRedoWrapper->canUndo()) return false;
    tap(screen_->undoButton.lock());
    return true;
}

bool EditorSoak::redo() {
    if (!screen_->undoRedoWrapper->canRedo()) return false;
    tap(screen_->redoButton.lock());
    return true;
}

UIImageRef EditorSoak::canvasPicture() const { return screen_->containerView.lock()->drawingView->exportImageAndMask().first; }

void EditorSoak::close() {
    // Makes a second close harmless, as when the destructor follows an explicit one.
    if (!screen_) return;
    // The touch source goes before the window it was built on, and the final settle runs what work
    // is still queued after the teardown.
    touches_.reset();
    window_.reset();
    navigation_.reset();
    screen_.reset();
    UIApplication::resetShared();
    settle();
}

void EditorSoak::tap(const std::shared_ptr<UIView>& view) {
    touches_->tap(view->convertTo(CGPoint{view->bounds().size.width / 2, view->bounds().size.height / 2}, window_.get()));
    settle();
}

// Moves the clock on by 4 x 0.15 = 0.6 seconds in all. The last run picks up work that became due
// in the final advance.
void EditorSoak::settle() {
    // Short steps of the clock: enough for the editor's animations, few display-link frames.
    for (int i = 0; i < 4; ++i) {
        RunLoop::main().runUntilIdle();
        RunLoop::main().advance(0.15);
    }
    RunLoop::main().runUntilIdle();
}

std::size_t EditorSoak::residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    // The second field of statm is the resident size in pages, hence the multiplication: 5000
    // pages of 4096 bytes are 20,480,000 bytes. If the file cannot be read the result is 0.
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

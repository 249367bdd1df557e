/*
 * Runs the application inside an SDL window by alternating the main run loop with turns that read
 * window events and draw. The run loop calls sleep when it is idle; sleep waits in SDL, or
 * schedules a turn when a frame is needed. A turn calls pump, which passes events to handle, and
 * from there to the touch input or the lifecycle, and then draws. Closing goes through close,
 * which waits for background tasks, and then end, which stops the loop. State is shared through
 * Impl, whose callbacks check alive before using it.
 */
#include "Platform/Host/WindowHost.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/RunLoopWaiter.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Host/HostLifecycle.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/Host/HostTouchInput.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

struct WindowHost::Impl {
    SDL_Window* window = nullptr;
    // Kept apart from window because SDL can start and the window still fail to open; the
    // destructor must then shut down the video subsystem all the same.
    bool sdlStarted = false;
    bool running = false;
    bool closing = false;  // asked to close, waiting for the saves in flight
    // Starts true so that the first frame is forced. It stays set until a render succeeds, so an
    // exposure is not lost when nothing could be drawn.
    bool exposed = true;
    UIApplication* application = nullptr;
    std::unique_ptr<HostRenderer> renderer;
    std::unique_ptr<HostTouchInput> input;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Pending callbacks are switched off first, and the window is destroyed before the video
    // subsystem it belongs to.
    ~Impl() {
        *alive = false;
        input.reset();
        if (window) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static CGPoint point(int x, int y) { return CGPoint{static_cast<CGFloat>(x), static_cast<CGFloat>(y)}; }

    // Read once, at the press, so changing modifiers during a drag does not change the fingers.
    // Ctrl wins when both are held.
    static HostTouchInput::Fingers fingersForModifiers() {
        const SDL_Keymod mods = SDL_GetModState();
        if (mods & KMOD_CTRL) return HostTouchInput::Fingers::together;
        if (mods & KMOD_ALT) return HostTouchInput::Fingers::mirrored;
        return HostTouchInput::Fingers::one;
    }

    Uint32 wakeEvent = 0;  // posted when the run loop gets work from another thread
    bool turnScheduled = false;
    std::uint64_t turns = 0;
    // Run loop time of the latest turn, from which sleep spaces the next one.
    double lastTurn = -1;

    void handle(const SDL_Event& event);
    void draw();
    void close();
    void end();
    // Needs the renderer, so it may be called only after open has succeeded.
    bool needsTurn() const { return exposed || renderer->needsFrame(UIWindow::keyWindow()); }
    void scheduleTurn(double delay, WindowHost& host);
    void sleep(double seconds, WindowHost& host);
};

// Keeps at most one turn pending. A turn schedules its successor while there is something to draw;
// otherwise the chain stops and sleep takes over until an event starts it again.
void WindowHost::Impl::scheduleTurn(double delay, WindowHost& host) {
    if (turnScheduled) return;
    turnScheduled = true;
    std::weak_ptr<bool> living = alive;
    RunLoop::main().schedule(delay, [this, living, &host] {
        auto still = living.lock();
        if (!still || !*still) return;
        // Cleared before pumping, so that the turn itself can schedule the next one.
        turnScheduled = false;
        if (!running) return;
        lastTurn = RunLoop::main().now();
        ++turns;
        host.pump();
        // Checked again because an event handled in pump may have ended the run.
        if (running && needsTurn()) scheduleTurn(kFrameInterval, host);
    });
}

// Called by the run loop when it has nothing to do, with the seconds until its next timer; a
// negative value means waiting without a limit.
void WindowHost::Impl::sleep(double seconds, WindowHost& host) {
    if (!running) return;
    // The delay is capped at one frame: a wait of 1 s becomes 1/60 s, which rounds up to 17 ms.
    if (turnScheduled) {
        // A frame is due within a frame interval: events wait for it.
        SDL_Delay(static_cast<Uint32>(std::ceil(std::clamp(seconds, 0.0, kFrameInterval) * 1000)));
        return;
    }
    // With the last turn at 10.000 and the time now 10.005, the next turn comes in about 0.012 s.
    // If the interval has already passed, it comes at once.
    if (needsTurn()) {
        scheduleTurn(std::max(0.0, lastTurn + kFrameInterval - RunLoop::main().now()), host);
        return;
    }
    // Waiting without taking the event would wake at once again: SDL counts its own poll marker
    // as pending until the queue is read.
    const int ms = seconds < 0 ? -1 : static_cast<int>(std::ceil(seconds * 1000));
    // The time is rounded up because a wait of 0.4 ms cut to 0 would return at once and keep the
    // loop spinning until the timer was due.
    SDL_Event event;
    // On a timeout or a wake event there is nothing for the window to do; returning lets the run
    // loop serve its timer or new work.
    if (!SDL_WaitEventTimeout(&event, ms) || event.type == wakeEvent) return;
    // The wait has already taken this event off the queue, so it must be handled here. The turn
    // then reads any others and draws.
    handle(event);
    scheduleTurn(0, host);
}

WindowHost::WindowHost() : impl_(std::make_unique<Impl>()) {}

WindowHost::~WindowHost() = default;

bool WindowHost::displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // A variable that is set but empty counts as missing. No connection is tried here; open
        // finds out whether the display works.
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool WindowHost::open() {
    // Lets run call open again after the caller has already opened the window for the first frame.
    if (impl_->window) return true;
    // The composed picture is uploaded to a plain window surface: no GL needed, even under Xvfb.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::print(std::string("Quelmoravint: no usable display (") + SDL_GetError() + ")");
        return false;
    }
    impl_->sdlStarted = true;
    const CGRect bounds = UIScreen::main()->bounds();
    const int width = static_cast<int>(std::lround(bounds.size.width));
    const int height = static_cast<int>(std::lround(bounds.size.height));
    impl_->window = SDL_CreateWindow("Brellum", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_SHOWN);
    if (!impl_->window) {
        Log::print(std::string("Quelmoravint: cannot open a window (") + SDL_GetError() + ")");
        return false;
    }
    // Created only once the window exists, so code that runs after a successful open uses both
    // without checking.
    impl_->renderer = std::make_unique<HostRenderer>(width, height, 1.0);
    // The key window is looked up at the start of each gesture, so touches follow a change of key
    // window.
    impl_->input = std::make_unique<HostTouchInput>(
        [] { return std::static_pointer_cast<UIView>(UIWindow::keyWindow()); },
        [](const UIEvent& event) { UIApplication::shared()->sendEvent(event); });
    return true;
}

int WindowHost::run(UIApplication& application) {
    if (!open()) return 1;
    impl_->application = &application;
    impl_->running = true;
    impl_->closing = false;
    // Turns (pump the window system, draw what changed) come at the frame rate only while
    // something changes; otherwise the loop sleeps in SDL until an event, work or a timer.
    const Uint32 wakeEvent = impl_->wakeEvent = SDL_RegisterEvents(1);
    RunLoopSetWaiter([this](double seconds) { impl_->sleep(seconds, *this); },
                              [wakeEvent] {
                                  // Runs on the thread that brought the work, so it holds only the
                                  // event number and no host state. The pushed event ends the wait
                                  // in sleep.
                                  SDL_Event event{};
                                  event.type = wakeEvent;
                                  SDL_PushEvent(&event);
                              });
    impl_->scheduleTurn(0, *this);
    RunLoop::main().run();
    // The waiter holds this host, so it is removed before run returns and the run loop can no
    // longer call into it.
    RunLoopSetWaiter(nullptr, nullptr);
    impl_->running = false;
    impl_->application = nullptr;
    return 0;
}

// Unlike end, this does not tell the application that it terminates.
void WindowHost::stop() {
    impl_->running = false;
    RunLoop::main().stop();
}

void WindowHost::pump() {
    // running is tested before each event and again before drawing, since any event may end the
    // run.
    SDL_Event event;
    while (impl_->running && SDL_PollEvent(&event)) impl_->handle(event);
    if (impl_->running) impl_->draw();
}

void WindowHost::showFirstFrame() {
    if (!impl_->window) return;
    // Gathers events without handling them, so they stay queued for the first turn. pump would
    // draw nothing here, as running is still false.
    SDL_PumpEvents();
    impl_->draw();
}

void WindowHost::Impl::handle(const SDL_Event& event) {
    // The user has left: nothing they do in the window any more starts new work.
    if (closing) return;
    switch (event.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            if (application) HostLifecycle(*application).handleSDLWindowEvent(event.window.event);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN) exposed = true;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
            // Leaving with the left button held keeps the drag alive. With the button up, fingers
            // still down, such as those of a wheel gesture, are lifted.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE && input->isTouching() &&
                !(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
                input->cancel();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) input->press(point(event.button.x, event.button.y), fingersForModifiers());
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.state & SDL_BUTTON_LMASK) input->drag(point(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) input->release(point(event.button.x, event.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            const SDL_Keymod mods = SDL_GetModState();
            if (!(mods & (KMOD_CTRL | KMOD_ALT))) break;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            // Sideways steps count only when there are no vertical ones. A flipped wheel reports
            // the opposite sign, so it is turned back below.
            const double steps = event.wheel.y != 0 ? event.wheel.y : event.wheel.x;
            input->wheel(point(x, y), (mods & KMOD_CTRL) ? HostTouchInput::WheelGesture::pinch
                                                          : HostTouchInput::WheelGesture::rotation,
                         event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps);
            break;
        }
        case SDL_KEYUP:
            // Ends the gesture once neither modifier is held, without waiting for the wheel pause.
            if (!(SDL_GetModState() & (KMOD_CTRL | KMOD_ALT))) input->endWheel();
            break;
        default:
            break;
    }
}

void WindowHost::Impl::draw() {
    const bool force = exposed;
    // False means no new frame was made, so the window keeps its picture and exposed keeps its
    // value.
    if (!renderer->render(UIWindow::keyWindow(), force)) return;
    exposed = false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    // The smaller of both sizes bounds the copy, so it stays inside the surface and the rendered
    // picture alike.
    const int width = std::min(surface->w, renderer->width());
    const int height = std::min(surface->h, renderer->height());
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // RGBA bytes in memory are SDL's ABGR8888 on little-endian machines and RGBA8888 on big-endian ones.
    const Uint32 source = SDL_BYTEORDER == SDL_LIL_ENDIAN ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGBA8888;
    // Only what the frame drew goes to the window.
    std::vector<SDL_Rect> rects;
    for (const CGRect& area : renderer->lastDamage()) {
        const CGRect r = area.intersection(CGRect{0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
        if (r.isNull() || r.isEmpty()) continue;
        const SDL_Rect rect{static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.width()),
                            static_cast<int>(r.height())};
        // The picture has 4 bytes per pixel, so a rectangle at (10, 2) starts two rows and 40
        // bytes in. The surface has its own row length and pixel size, hence the separate offset.
        const std::uint8_t* from = renderer->pixels() + renderer->bytesPerRow() * rect.y + std::size_t(rect.x) * 4;
        auto* to = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(surface->pitch) * rect.y +
                   std::size_t(rect.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(rect.w, rect.h, source, from, static_cast<int>(renderer->bytesPerRow()),
                          surface->format->format, to, surface->pitch);
        rects.push_back(rect);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

void WindowHost::Impl::close() {
    // SDL reports closing the last window both as a window event and as a quit, so the second
    // request must do nothing.
    if (!running || closing) return;
    closing = true;
    // Must come now: handle ignores events from here on, so a finger still down would never get
    // its release.
    input->cancel();
    if (!application) return end();
    // A save the user asked for finishes first; the loop keeps serving its steps meanwhile.
    std::weak_ptr<bool> living = alive;
    application->whenBackgroundTasksEnd([this, living] {
        if (auto still = living.lock(); still && *still) end();
    });
}

void WindowHost::Impl::end() {
    if (!running) return;
    // The application is told while the loop is still running; run forgets it only after the loop
    // has returned.
    if (application) application->terminate();
    running = false;
    RunLoop::main().stop();
}

CGRect WindowHost::frameOnScreen() const {
    if (!impl_->window) return CGRect::zero();
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(impl_->window, &x, &y);
    SDL_GetWindowSize(impl_->window, &w, &h);
    return CGRect{static_cast<CGFloat>(x), static_cast<CGFloat>(y), static_cast<CGFloat>(w), static_cast<CGFloat>(h)};
}

std::uint64_t WindowHost::framesDrawn() const { return impl_->renderer ? impl_->renderer->framesDrawn() : 0; }

std::uint64_t WindowHost::turnsTaken() const { return impl_->turns; }

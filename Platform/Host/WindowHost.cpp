#include "Platform/Host/WindowHost.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Host/HostLifecycle.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/Host/HostTouchInput.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>

struct WindowHost::Impl {
    SDL_Window* window = nullptr;
    bool sdlStarted = false;
    bool running = false;
    bool exposed = true;
    UIApplication* application = nullptr;
    std::unique_ptr<HostRenderer> renderer;
    std::unique_ptr<HostTouchInput> input;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ~Impl() {
        *alive = false;
        input.reset();
        if (window) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static CGPoint point(int x, int y) { return CGPoint{static_cast<CGFloat>(x), static_cast<CGFloat>(y)}; }

    static HostTouchInput::Fingers fingersForModifiers() {
        const SDL_Keymod mods = SDL_GetModState();
        if (mods & KMOD_CTRL) return HostTouchInput::Fingers::together;
        if (mods & KMOD_ALT) return HostTouchInput::Fingers::mirrored;
        return HostTouchInput::Fingers::one;
    }

    void handle(const SDL_Event& event);
    void draw();
    void close();
};

WindowHost::WindowHost() : impl_(std::make_unique<Impl>()) {}

WindowHost::~WindowHost() = default;

bool WindowHost::displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool WindowHost::open() {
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
    impl_->renderer = std::make_unique<HostRenderer>(width, height, 1.0);
    impl_->input = std::make_unique<HostTouchInput>(
        [] { return std::static_pointer_cast<UIView>(UIWindow::keyWindow()); },
        [](const UIEvent& event) { UIApplication::shared()->sendEvent(event); });
    return true;
}

int WindowHost::run(UIApplication& application) {
    if (!open()) return 1;
    impl_->application = &application;
    impl_->running = true;
    std::weak_ptr<bool> alive = impl_->alive;
    // Each turn pumps the window system and draws; the run loop sleeps in between.
    auto turn = std::make_shared<std::function<void()>>();
    *turn = [this, alive, weakTurn = std::weak_ptr<std::function<void()>>(turn)] {
        auto living = alive.lock();
        if (!living || !*living || !impl_->running) return;
        pump();
        if (auto next = weakTurn.lock(); next && impl_->running) RunLoop::main().schedule(kFrameInterval, *next);
    };
    RunLoop::main().perform(*turn);
    RunLoop::main().run();
    impl_->running = false;
    impl_->application = nullptr;
    return 0;
}

void WindowHost::stop() {
    impl_->running = false;
    RunLoop::main().stop();
}

void WindowHost::pump() {
    SDL_Event event;
    while (impl_->running && SDL_PollEvent(&event)) impl_->handle(event);
    if (impl_->running) impl_->draw();
}

void WindowHost::showFirstFrame() {
    if (!impl_->window) return;
    SDL_PumpEvents();
    impl_->draw();
}

void WindowHost::Impl::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            if (application) HostLifecycle(*application).handleSDLWindowEvent(event.window.event);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN) exposed = true;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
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
            const double steps = event.wheel.y != 0 ? event.wheel.y : event.wheel.x;
            input->wheel(point(x, y), (mods & KMOD_CTRL) ? HostTouchInput::WheelGesture::pinch
                                                          : HostTouchInput::WheelGesture::rotation,
                         event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps);
            break;
        }
        case SDL_KEYUP:
            if (!(SDL_GetModState() & (KMOD_CTRL | KMOD_ALT))) input->endWheel();
            break;
        default:
            break;
    }
}

void WindowHost::Impl::draw() {
    const bool force = exposed;
    if (!renderer->render(UIWindow::keyWindow(), force)) return;
    exposed = false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const int width = std::min(surface->w, renderer->width());
    const int height = std::min(surface->h, renderer->height());
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // RGBA bytes in memory are SDL's ABGR8888 on little-endian machines and RGBA8888 on big-endian ones.
    const Uint32 source = SDL_BYTEORDER == SDL_LIL_ENDIAN ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGBA8888;
    SDL_ConvertPixels(width, height, source, renderer->pixels(), static_cast<int>(renderer->bytesPerRow()),
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
}

void WindowHost::Impl::close() {
    if (!running) return;
    input->cancel();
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

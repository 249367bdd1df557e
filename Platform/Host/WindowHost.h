#pragma once
// The desktop window: an SDL2 window the size of the phone's screen in points that shows the
// key window, redraws when something changed, turns mouse input into touches and closes
// cleanly. The main run loop runs on the steady clock and the host pumps SDL between turns.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstdint>
#include <memory>

class UIApplication;

class WindowHost {
public:
    WindowHost();
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // True when a display server is named in the environment (X11 or Wayland).
    static bool displayAvailable();

    // Opens the window; false (with a console line) when SDL finds no usable display.
    bool open();
    // Runs the main loop until the window is closed or stop() is called; tells the
    // application it terminates when the window closes, once its background tasks (a save in
    // flight) have ended. Returns the exit status.
    int run(UIApplication& application);
    void stop();

    // Pumps pending window-system events and draws if needed (one turn of the host).
    void pump();
    // Draws the key window once before the main loop runs (the launch screen).
    void showFirstFrame();

    // The window's place on the display, in pixels (tests click into it).
    CGRect frameOnScreen() const;
    std::uint64_t framesDrawn() const;
    // Turns taken (window events pumped, what changed drawn): few while nothing happens.
    std::uint64_t turnsTaken() const;

    // Seconds between two host turns.
    static constexpr double kFrameInterval = 1.0 / 60.0;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#pragma once
// A private X server (Xvfb) for one test, and what a user does through it: clicks, drags and
// looking at the window. Kept apart from the application's headers: Xlib's macros clash.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <string>
#include <sys/types.h>

struct _XDisplay;

class DisplayServer {
public:
    // Empty when the program is not on the path.
    static std::string find(const std::string& program);

    explicit DisplayServer(const std::string& binary);
    ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // ":N" once the server accepts connections; empty when it did not start.
    const std::string& name() const { return name_; }
    bool connect();

    // The top-level window with that title, in screen pixels; zero when there is none.
    CGRect windowFrame(const std::string& title) const;
    void press(const CGPoint& screenPoint);
    void moveTo(const CGPoint& screenPoint);
    void release(const CGPoint& screenPoint);
    void click(const CGPoint& screenPoint);
    // The left Control key held down or let go.
    void holdControl(bool down);
    // Wheel steps at the point: positive away from the user, negative towards.
    void wheel(const CGPoint& screenPoint, int steps);
    // The colour the server shows at one screen pixel, 0xRRGGBB; -1 when it cannot be read.
    long pixelAt(const CGPoint& screenPoint) const;
    // What the server shows inside the rectangle, as a PNG file.
    bool saveScreenshot(const CGRect& frame, const std::string& path) const;

    // The window manager's close request (WM_DELETE_WINDOW) to the top-level window with that
    // title; false when there is none.
    bool askToClose(const std::string& title);
    // Another client destroys the top-level window with that title; false when there is none.
    bool destroyWindow(const std::string& title);
    // The server goes away at once, as a display does when its session ends.
    void kill();

private:
    // The shown top-level window with that title; 0 when there is none.
    unsigned long windowNamed(const std::string& title) const;

    pid_t pid_ = -1;
    std::string name_;
    _XDisplay* display_ = nullptr;
};

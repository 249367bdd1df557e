#pragma once
// Turns what the desktop does to the window into the application's lifecycle, in the order
// the phone platform posts it: losing focus resigns active, minimising or hiding enters the
// background, restoring or showing returns to the foreground, regaining focus becomes active.

class UIApplication;

class HostLifecycle {
public:
    enum class WindowEvent { focusLost, focusGained, minimized, restored, hidden, shown };

    explicit HostLifecycle(UIApplication& application) : application_(application) {}

    void handle(WindowEvent event);
    // SDL's window event id; events without a lifecycle meaning are ignored.
    void handleSDLWindowEvent(int sdlWindowEventId);

private:
    UIApplication& application_;
};

/*
 * Maps SDL window event ids to window events, and those to lifecycle calls on the application. It
 * keeps no state of its own: the application's current state decides whether regained focus
 * activates it.
 */
#include "Platform/Host/HostLifecycle.h"

#include "Platform/UIKit/UIApplication.h"

#include <SDL.h>

void HostLifecycle::handle(WindowEvent event) {
    const UIApplicationState state = application_.applicationState();
    switch (event) {
        case WindowEvent::focusLost:
            application_.resignActive();
            break;
        case WindowEvent::focusGained:
            // A minimised window may get the focus before it is restored: activation waits for that.
            if (state == UIApplicationState::inactive) application_.becomeActive();
            break;
        // The state is not checked here, so a window hidden and then minimised calls
        // enterBackground twice in a row.
        case WindowEvent::minimized:
        case WindowEvent::hidden:
            application_.enterBackground();
            break;
        // This only leaves the background; becoming active is left to a focusGained that finds the
        // application inactive.
        case WindowEvent::restored:
        case WindowEvent::shown:
            application_.enterForeground();
            break;
    }
}

void HostLifecycle::handleSDLWindowEvent(int id) {
    switch (id) {
        case SDL_WINDOWEVENT_FOCUS_LOST: handle(WindowEvent::focusLost); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: handle(WindowEvent::focusGained); break;
        case SDL_WINDOWEVENT_MINIMIZED: handle(WindowEvent::minimized); break;
        case SDL_WINDOWEVENT_HIDDEN: handle(WindowEvent::hidden); break;
        case SDL_WINDOWEVENT_RESTORED: handle(WindowEvent::restored); break;
        case SDL_WINDOWEVENT_SHOWN: handle(WindowEvent::shown); break;
        default: break;
    }
}

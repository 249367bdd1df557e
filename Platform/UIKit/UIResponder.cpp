/*
 * Tracks the application's single first responder through one shared weak reference, and hands
 * unhandled touches from responder to responder along next() until an override takes them or the
 * chain ends.
 */
#include "Platform/UIKit/UIResponder.h"

namespace {
// One first responder for the whole application, as on the platform.
std::weak_ptr<UIResponder>& firstResponder() {
    static std::weak_ptr<UIResponder> responder;
    return responder;
}
}  // namespace

bool UIResponder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    // The current holder is asked to resign first and may refuse; then false is returned and it
    // keeps the status. Asking again while already holding it skips this step.
    if (auto current = firstResponder().lock(); current && current.get() != this) {
        if (!current->resignFirstResponder()) return false;
    }
    firstResponder() = weak_from_this();
    return true;
}

bool UIResponder::resignFirstResponder() {
    // The check keeps a responder that isn't the holder from clearing someone else's status.
    if (isFirstResponder()) firstResponder().reset();
    return true;
}

bool UIResponder::isFirstResponder() const {
    return firstResponder().lock().get() == this;
}

void UIResponder::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    if (auto responder = next()) responder->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (auto responder = next()) responder->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (auto responder = next()) responder->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    if (auto responder = next()) responder->touchesCancelled(touches, event);
}

/*
 * Routes the touches of an event to gesture recognisers and views. New touches are first bound to
 * a hit view and its recognisers, and later events reuse that binding. Recognisers are then served
 * before views, and those of finished touches are reset at the end. Both deliveries group touches
 * by receiver and phase.
 */
#include "Platform/UIKit/UIEvent.h"

#include <algorithm>
#include <map>

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

UITouchSet UIEvent::touches(const UIView* view) const {
    UITouchSet result;
    // Compares by identity, so a null view selects the touches that hit nothing.
    for (auto& touch : touches_) {
        if (touch->view().get() == view) result.push_back(touch);
    }
    return result;
}

namespace {

using Recognizers = std::vector<std::shared_ptr<UIGestureRecognizer>>;

// The recognisers of the hit view and its ancestors, nearest first, that want the touch.
Recognizers recognizersFor(const std::shared_ptr<UIView>& hit, const UITouch& touch) {
    Recognizers result;
    for (auto view = hit; view; view = view->superview()) {
        for (auto& recognizer : view->gestureRecognizers()) {
            if (!recognizer->isEnabled()) continue;
            // A recogniser without a living delegate accepts the touch.
            auto owner = recognizer->delegate.lock();
            if (owner && !owner->gestureRecognizerShouldReceive(*recognizer, touch)) continue;
            result.push_back(recognizer);
        }
    }
    return result;
}

void hitTestNewTouches(UIView& root, const UIEvent& event) {
    for (auto& touch : event.allTouches()) {
        // Binds a touch just once, when it begins. It keeps that view even if the finger later
        // moves outside it.
        if (touch->phase() != UITouchPhase::began || touch->view()) continue;
        auto hit = root.hitTest(touch->locationInRoot(), &event);
        touch->setView(hit);
        touch->setGestureRecognizers(hit ? recognizersFor(hit, *touch) : Recognizers{});
    }
}

void deliverToRecognizers(const UIEvent& event) {
    // Each recogniser once per event, with its touches grouped by phase.
    Recognizers order;
    // The map finds a receiver's touches quickly but sorts by address, so order keeps the sequence
    // of first appearance and holds the recognisers alive during delivery.
    std::map<UIGestureRecognizer*, std::map<UITouchPhase, UITouchSet>> work;
    for (auto& touch : event.allTouches()) {
        for (auto& recognizer : touch->gestureRecognizers()) {
            if (!work.count(recognizer.get())) order.push_back(recognizer);
            work[recognizer.get()][touch->phase()].push_back(touch);
        }
    }
    for (auto& recognizer : order) {
        auto& phases = work[recognizer.get()];
        // Phases go out in a fixed order. If one finger moves and another lifts in the same event,
        // receiveMoved comes before receiveEnded. Stationary touches are grouped but not
        // delivered.
        if (phases.count(UITouchPhase::began)) recognizer->receiveBegan(phases[UITouchPhase::began], event);
        if (phases.count(UITouchPhase::moved)) recognizer->receiveMoved(phases[UITouchPhase::moved], event);
        if (phases.count(UITouchPhase::ended)) recognizer->receiveEnded(phases[UITouchPhase::ended], event);
        if (phases.count(UITouchPhase::cancelled)) recognizer->receiveCancelled(phases[UITouchPhase::cancelled], event);
    }
}

void deliverToViews(const UIEvent& event) {
    std::vector<std::shared_ptr<UIView>> views;
    std::map<UIView*, std::map<UITouchPhase, UITouchSet>> work;
    for (auto& touch : event.allTouches()) {
        auto view = touch->view();
        // The cancelled flag is read after the recognisers have run, so setting it during their
        // turn keeps this same event from the view.
        if (!view || touch->cancelledForView || touch->phase() == UITouchPhase::stationary) continue;
        if (!work.count(view.get())) views.push_back(view);
        work[view.get()][touch->phase()].push_back(touch);
    }
    // The shared pointers keep each view alive even if a handler removes it from the hierarchy.
    for (auto& view : views) {
        auto& phases = work[view.get()];
        if (phases.count(UITouchPhase::began)) view->touchesBegan(phases[UITouchPhase::began], &event);
        if (phases.count(UITouchPhase::moved)) view->touchesMoved(phases[UITouchPhase::moved], &event);
        if (phases.count(UITouchPhase::ended)) view->touchesEnded(phases[UITouchPhase::ended], &event);
        if (phases.count(UITouchPhase::cancelled)) view->touchesCancelled(phases[UITouchPhase::cancelled], &event);
    }
}

void resetFinishedRecognizers(const UIEvent& event) {
    for (auto& touch : event.allTouches()) {
        if (!touch->isFinished()) continue;
        // A recogniser with two finished touches is called twice here, so resetIfFinished has to
        // tolerate repeats.
        for (auto& recognizer : touch->gestureRecognizers()) recognizer->resetIfFinished();
    }
}

}  // namespace

// The order matters: delivery needs the views and recognisers set by hit testing, and resetting
// earlier would wipe recogniser state before the view handlers run.
void UITouchDispatcher::send(UIView& root, const UIEvent& event) {
    hitTestNewTouches(root, event);
    deliverToRecognizers(event);
    deliverToViews(event);
    resetFinishedRecognizers(event);
}

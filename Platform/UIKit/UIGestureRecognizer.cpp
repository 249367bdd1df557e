/*
 * Drives the state machine of gesture recognisers and settles which of them wins the touches. The
 * receive methods turn away disabled or finished recognisers and pass the rest to the subclass
 * hooks, which call setState; that asks mayBegin before a gesture starts, cancels the touches in
 * the view and runs the actions. Rivals find each other through one static list of weak pointers,
 * which has no lock, so calls must stay on one thread. A finished recogniser takes no more touches
 * until resetIfFinished returns it to possible.
 */
#include "Platform/UIKit/UIGestureRecognizer.h"

#include <algorithm>

#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

namespace {

// Recognisers that have touches or a gesture in progress: they compete for the touches.
std::vector<std::weak_ptr<UIGestureRecognizer>>& participants() {
    // Weak entries keep the list from prolonging a recogniser's life; join and leave clear out the
    // expired ones.
    static std::vector<std::weak_ptr<UIGestureRecognizer>> list;
    return list;
}

void join(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto& list = participants();
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
    for (auto& w : list) if (w.lock() == recognizer) return;
    list.push_back(recognizer);
}

// Also works from the destructor: by then the recogniser's own weak pointer no longer locks, so
// its entry goes as an expired one.
void leave(const UIGestureRecognizer* recognizer) {
    auto& list = participants();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](auto& w) { auto r = w.lock(); return !r || r.get() == recognizer; }),
               list.end());
}

bool isTerminal(UIGestureRecognizerState state) {
    return state == UIGestureRecognizerState::ended || state == UIGestureRecognizerState::cancelled ||
           state == UIGestureRecognizerState::failed;
}

}  // namespace

UIGestureRecognizer::UIGestureRecognizer(Action action) {
    // An empty action is left out because calling an empty std::function throws.
    if (action) actions_.push_back(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() { leave(this); }

std::shared_ptr<UIView> UIGestureRecognizer::view() const { return view_ ? view_->sharedOrNull() : nullptr; }

void UIGestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

// Disabling in mid-gesture ends it: an active gesture is cancelled and its actions run, while an
// undecided one with touches fails silently.
void UIGestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) return;
    if (isActive()) setState(UIGestureRecognizerState::cancelled);
    else if (state_ == UIGestureRecognizerState::possible && !touches_.empty()) setState(UIGestureRecognizerState::failed);
}

std::size_t UIGestureRecognizer::numberOfTouches() const {
    // Lifted touches can stay in the list until the next clean-up, so they are filtered out here.
    return static_cast<std::size_t>(std::count_if(touches_.begin(), touches_.end(), [](auto& t) { return !t->isFinished(); }));
}

CGPoint UIGestureRecognizer::centroid(const UITouchSet& touches) {
    CGPoint sum;
    int count = 0;
    for (auto& touch : touches) {
        CGPoint p = touch->locationInRoot();
        sum.x += p.x;
        sum.y += p.y;
        ++count;
    }
    // Touches at (0, 0) and (10, 20) give (5, 10); with no touches the division is skipped.
    return count ? CGPoint{sum.x / count, sum.y / count} : sum;
}

CGPoint UIGestureRecognizer::vectorIn(const CGPoint& rootVector, const UIView* view, const UITouchSet& touches) {
    if (!view || touches.empty()) return rootVector;
    auto root = touches.front()->window();
    if (!root) return rootVector;
    // A vector has no position, so both its start and its tip are converted and subtracted, which
    // cancels the view's offset. For an unscaled view at (100, 50), the vector (10, 0) gives (-90,
    // -50) minus (-100, -50), again (10, 0).
    CGPoint a = view->convertFrom(CGPoint{0, 0}, root.get());
    CGPoint b = view->convertFrom(rootVector, root.get());
    return {b.x - a.x, b.y - a.y};
}

CGPoint UIGestureRecognizer::location(const UIView* view) const {
    if (touches_.empty()) return {};
    // Touches lifted in the current event still count, so an action run at the end gets the place
    // where the fingers left.
    CGPoint c = centroid(touches_);
    auto root = touches_.front()->window();
    return view && root ? view->convertFrom(c, root.get()) : c;
}

CGPoint UIGestureRecognizer::location(std::size_t touchIndex, const UIView* view) const {
    return touchIndex < touches_.size() ? touches_[touchIndex]->location(view) : CGPoint{};
}

bool UIGestureRecognizer::allowsSimultaneous(UIGestureRecognizer& other) {
    auto mine = delegate.lock();
    auto theirs = other.delegate.lock();
    // Each delegate is asked with its own recogniser first; a missing delegate counts as a no.
    return (mine && mine->gestureRecognizer(*this, other)) || (theirs && theirs->gestureRecognizer(other, *this));
}

// Decides whether a gesture may start: first the delegate and the view can refuse, then the rivals
// are checked. Running rivals are tested in a loop of their own before any undecided one is
// failed, so a refused start leaves the others untouched.
bool UIGestureRecognizer::mayBegin() {
    auto owner = delegate.lock();
    if (owner && !owner->gestureRecognizerShouldBegin(*this)) return false;
    if (view_ && !view_->gestureRecognizerShouldBegin(*this)) return false;
    auto self = shared_from_this();
    // Strong pointers are collected first because the delegate calls below may change the list or
    // release a recogniser.
    std::vector<std::shared_ptr<UIGestureRecognizer>> others;
    for (auto& w : participants()) {
        if (auto r = w.lock(); r && r != self) others.push_back(r);
    }
    // One already running that may not share its touches keeps them.
    for (auto& other : others) {
        if (other->isActive() && !allowsSimultaneous(*other)) return false;
    }
    // Winning makes the undecided ones that may not share fail.
    for (auto& other : others) {
        if (other->state_ == UIGestureRecognizerState::possible && !other->touches_.empty() && !allowsSimultaneous(*other)) {
            other->setState(UIGestureRecognizerState::failed);
        }
    }
    return true;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // A repeated changed goes through so that each movement runs the actions; other repeats are
    // dropped, so an end is reported once.
    if (state == state_ && state != UIGestureRecognizerState::changed) return;
    // A discrete gesture jumps from possible to ended, so that step needs permission just as began
    // does.
    bool starting = state_ == UIGestureRecognizerState::possible &&
                    (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::ended);
    if (starting && !mayBegin()) state = UIGestureRecognizerState::failed;
    // Only a gesture in progress can change or be cancelled.
    if ((state == UIGestureRecognizerState::changed || state == UIGestureRecognizerState::cancelled) &&
        state_ == UIGestureRecognizerState::possible) {
        state = UIGestureRecognizerState::failed;
    }
    // Stored before the actions run, since they read the state from the recogniser.
    state_ = state;
    if (state == UIGestureRecognizerState::failed) return;
    if (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::ended) cancelTouchesInView();
    auto keep = shared_from_this();  // an action may remove the recogniser from its view
    // A copy is walked because an action may add or remove targets.
    auto actions = actions_;
    for (auto& action : actions) action(*this);
}

void UIGestureRecognizer::cancelTouchesInView() {
    if (!cancelsTouchesInView) return;
    for (auto& touch : touches_) {
        if (touch->cancelledForView) continue;
        // The flag lives on the touch, so when several recognisers win the same touch its view is
        // told once. It is set before the call, which passes a null event.
        touch->cancelledForView = true;
        if (auto v = touch->view()) v->touchesCancelled({touch}, nullptr);
    }
}

void UIGestureRecognizer::touchesCancelled(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    if (isActive()) setState(UIGestureRecognizerState::cancelled);
    else if (state_ == UIGestureRecognizerState::possible) setState(UIGestureRecognizerState::failed);
}

bool UIGestureRecognizer::isTracking(const UITouch* touch) const {
    return std::any_of(touches_.begin(), touches_.end(), [&](auto& t) { return t.get() == touch; });
}

void UIGestureRecognizer::receiveBegan(const UITouchSet& touches, const UIEvent& event) {
    // Touches left from an earlier gesture go first, so they do not count towards the new one. A
    // finished recogniser then returns without tracking the new touches, which therefore cannot
    // hold up its reset.
    dropFinishedTouches();
    if (!enabled_ || isTerminal(state_)) return;
    join(shared_from_this());
    for (auto& t : touches) if (!isTracking(t.get())) touches_.push_back(t);
    touchesBegan(touches, event);
}

void UIGestureRecognizer::receiveMoved(const UITouchSet& touches, const UIEvent& event) {
    if (!enabled_ || isTerminal(state_)) return;
    touchesMoved(touches, event);
}

void UIGestureRecognizer::receiveEnded(const UITouchSet& touches, const UIEvent& event) {
    if (!enabled_ || isTerminal(state_)) return;
    touchesEnded(touches, event);
}

void UIGestureRecognizer::receiveCancelled(const UITouchSet& touches, const UIEvent& event) {
    if (!enabled_ || isTerminal(state_)) return;
    touchesCancelled(touches, event);
}

void UIGestureRecognizer::ignore(const std::shared_ptr<UITouch>& touch) {
    touches_.erase(std::remove(touches_.begin(), touches_.end(), touch), touches_.end());
    // The link is held on both sides, so the touch's own list of recognisers is edited and stored
    // back too.
    auto watching = touch->gestureRecognizers();
    watching.erase(std::remove_if(watching.begin(), watching.end(), [this](auto& r) { return r.get() == this; }),
                   watching.end());
    touch->setGestureRecognizers(watching);
}

void UIGestureRecognizer::dropFinishedTouches() {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [](auto& t) { return t->isFinished(); }), touches_.end());
}

// Waits until the last tracked touch has lifted: if one of two fingers is still down after a
// failure, the recogniser stays failed. An active gesture without touches is left as it is.
bool UIGestureRecognizer::resetIfFinished() {
    dropFinishedTouches();
    if (!touches_.empty()) return false;
    if (!isTerminal(state_)) {
        // Nothing in progress and no touches: it no longer competes (a tap may still wait).
        if (state_ == UIGestureRecognizerState::possible) leave(this);
        return false;
    }
    // Set before reset() so that the subclass's override already sees possible.
    state_ = UIGestureRecognizerState::possible;
    leave(this);
    reset();
    return true;
}

/*
 * Plays an item by working out its time from the run loop clock instead of counting ticks. The
 * item stores a position, anchorClock_ marks when that position held, and liveSeconds adds the
 * time run since. Changes of rate, position, item or hold move this pair, then refresh shows a
 * frame, tells the observers and sets one timer for the next moment that matters. The timer runs
 * step, which refreshes again or ends the item. While a visible layer waits for its frame, the
 * clock is held.
 */
#include "Platform/AVFoundation/AVPlayer.h"

#include <algorithm>
#include <cmath>

#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Dispatch/DispatchQueue.h"

struct AVPlayer::TimeObserver : AVTimeObserverToken {
    double interval = 0;
    // In item seconds, not clock seconds, so it stays right when the rate changes.
    double nextDue = 0;
    std::shared_ptr<DispatchQueue> queue;
    std::function<void(CMTime)> block;
};

namespace {
// Below this the clock and item times are taken as equal.
constexpr double kEpsilon = 1e-9;
// Item times are reported at nanosecond resolution.
constexpr CMTimeScale kReportTimescale = 1000000000;
}  // namespace

// Timer callbacks hold this flag weakly, so they can tell that the player is gone before touching
// it.
AVPlayer::AVPlayer() : alive_(std::make_shared<bool>(true)) {}

AVPlayer::AVPlayer(std::shared_ptr<AVPlayerItem> item) : AVPlayer() { makeCurrent(std::move(item)); }

AVPlayer::~AVPlayer() {
    if (pending_) RunLoop::main().cancel(pending_);
    // An item since taken by another player keeps that link.
    if (item_ && item_->player() == this) item_->setPlayer(nullptr);
}

double AVPlayer::now() const { return RunLoop::main().now(); }

bool AVPlayer::ready() const { return item_ && item_->status() == AVPlayerItemStatus::readyToPlay; }

AVPlayerStatus AVPlayer::status() const {
    return item_ && item_->status() == AVPlayerItemStatus::failed ? AVPlayerStatus::failed : AVPlayerStatus::readyToPlay;
}

double AVPlayer::liveSeconds() const {
    if (!item_) return 0;
    const double stored = item_->storedSeconds();
    if (rate_ <= 0 || !ready() || held_) return stored;
    // With 2 s stored, rate 1.5 and 4 s on the clock since the anchor, this gives 8 s. The upper
    // bound is never below the stored time, since a seek made before the item was ready may lie
    // past the end.
    return std::clamp(stored + (now() - anchorClock_) * rate_, 0.0, std::max(item_->endSeconds(), stored));
}

double AVPlayer::secondsOf(const AVPlayerItem& item) const {
    return &item == item_.get() ? liveSeconds() : item.storedSeconds();
}

CMTime AVPlayer::currentTime() const {
    return item_ ? CMTimeMakeWithSeconds(liveSeconds(), kReportTimescale) : kCMTimeZero;
}

void AVPlayer::freeze() {
    // Stored before the anchor moves: the other way round, the time run since the old anchor would
    // be lost.
    if (item_) item_->setStoredSeconds(liveSeconds());
    anchorClock_ = now();
}

void AVPlayer::awaitFrame() { awaitingFrame_ = true; }

void AVPlayer::updateHold() {
    // An answer without a picture (an unreadable file) lets the time run too: nothing better comes.
    if (awaitingFrame_ && ready() && item_->madeFrameIndex() == item_->frameIndexAt(liveSeconds()))
        awaitingFrame_ = false;
    const bool hold = awaitingFrame_ && rate_ > 0 && ready() && hasLayerInWindow();
    if (hold == held_) return;
    // liveSeconds depends on held_, so the time is frozen before the flag flips. Entering a hold
    // keeps the time run so far; leaving one moves the anchor to now, so the wait is not counted.
    freeze();
    held_ = hold;
}

void AVPlayer::setRate(float rate) {
    freeze();
    // Only a start from standstill waits for a frame; going from rate 1 to 2 runs straight on.
    // Negative rates become 0.
    const bool starts = rate_ <= 0 && rate > 0;
    rate_ = std::max(rate, 0.0f);
    if (starts) awaitFrame();
    updateHold();
    refresh(true);
}

void AVPlayer::seekToTime(const CMTime& time, SeekCompletion completion) {
    // The default tolerance lands on the start of the frame at that time.
    CMTime target = time;
    if (ready() && time.isValid()) {
        const double frame = item_->frameDuration();
        // With frames of 0.04 s, a time in frame 25 seeks to 1.0 s.
        if (frame > 0) target = CMTimeMakeWithSeconds(item_->frameIndexAt(CMTimeGetSeconds(time)) * frame, kReportTimescale);
    }
    seekToTime(target, kCMTimeZero, kCMTimeZero, std::move(completion));
}

void AVPlayer::seekToTime(const CMTime& time, const CMTime&, const CMTime&, SeekCompletion completion) {
    const bool done = item_ && time.isValid();
    if (done) {
        double seconds = std::max(CMTimeGetSeconds(time), 0.0);
        // The end is only applied once the item is ready; until then the requested time is stored
        // uncapped.
        if (ready()) seconds = std::min(seconds, item_->endSeconds());
        item_->setStoredSeconds(seconds);
        anchorClock_ = now();
        awaitFrame();
        updateHold();
        refresh(true);
    }
    // Runs later on the main queue without waiting for the new frame. It gets false when there is
    // no item or the time is invalid, and then nothing has moved.
    if (completion) DispatchQueue::main()->async([completion, done] { completion(done); });
}

void AVPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item) { makeCurrent(std::move(item)); }

void AVPlayer::makeCurrent(std::shared_ptr<AVPlayerItem> item) {
    if (item_ && item_ != item && item_->player() == this) item_->setPlayer(nullptr);
    item_ = std::move(item);
    if (item_) {
        // Linked before loading, so the item already knows its player while it loads.
        item_->setPlayer(this);
        item_->load();
    }
    anchorClock_ = now();
    awaitFrame();
    updateHold();
    refresh(true);
}

void AVPlayer::itemStatusDidChange(AVPlayerItem& item) {
    if (&item != item_.get()) return;
    // Time starts running once the item can play and its first frame is made.
    anchorClock_ = now();
    updateHold();
    refresh(true);
}

void AVPlayer::refresh(bool force) {
    pushFrame(force);
    tellObservers(liveSeconds(), force);
    // Comes last because it reads the nextDue values that tellObservers has just moved.
    reschedule();
}

std::shared_ptr<AVTimeObserverToken> AVPlayer::addPeriodicTimeObserverForInterval(
    const CMTime& interval, std::shared_ptr<DispatchQueue> queue, std::function<void(CMTime)> block) {
    auto observer = std::make_shared<TimeObserver>();
    // The floor keeps a zero interval from dividing by zero in tellObservers.
    observer->interval = std::max(CMTimeGetSeconds(interval), 1e-4);
    observer->queue = queue ? std::move(queue) : DispatchQueue::main();
    observer->block = std::move(block);
    observers_.push_back(observer);
    // Gives the new observer its first nextDue before the timer is set; observers registered
    // earlier are told again too.
    tellObservers(liveSeconds(), true);
    reschedule();
    return observer;
}

void AVPlayer::removeTimeObserver(const std::shared_ptr<AVTimeObserverToken>& token) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), token), observers_.end());
}

void AVPlayer::tellObservers(double seconds, bool all) {
    const CMTime time = CMTimeMakeWithSeconds(seconds, kReportTimescale);
    for (const auto& observer : observers_) {
        if (!all && seconds < observer->nextDue - kEpsilon) continue;
        // The next multiple of the interval after now: at 1.2 s with 0.5 s steps, floor(2.4) + 1
        // is 3, so 1.5 s. The epsilon counts a time a hair short of a multiple as having reached
        // it, so that multiple is not told twice.
        observer->nextDue = (std::floor(seconds / observer->interval + kEpsilon) + 1) * observer->interval;
        // Delivered later, like the platform; a registration removed meanwhile hears nothing.
        std::weak_ptr<TimeObserver> weak = observer;
        observer->queue->async([weak, time] {
            if (auto strong = weak.lock()) strong->block(time);
        });
    }
}

void AVPlayer::reschedule() {
    if (pending_) RunLoop::main().cancel(pending_);
    pending_ = 0;
    // Nothing is due while time stands still; whatever sets it running must come back here.
    if (rate_ <= 0 || !ready() || held_) return;
    const double t = liveSeconds(), end = item_->endSeconds();
    double next = end;
    for (const auto& observer : observers_) next = std::min(next, observer->nextDue);
    // Frames are only made for layers a window shows; the clock and the observers go on.
    if (hasLayerInWindow() && item_->frameDuration() > 0)
        next = std::min(next, (item_->frameIndexAt(t) + 1) * item_->frameDuration());
    std::weak_ptr<bool> alive = alive_;
    // Item time is turned into clock time: 0.5 s ahead at rate 2 fires after 0.25 s.
    pending_ = RunLoop::main().schedule(std::max(next - t, 0.0) / rate_, [alive, this] {
        if (alive.expired()) return;
        // Cleared before step, so that rescheduling does not cancel a timer that has already
        // fired.
        pending_ = 0;
        step();
    });
}

void AVPlayer::step() {
    if (rate_ <= 0 || !ready()) return;
    const double stored = item_->storedSeconds(), end = item_->endSeconds();
    if (liveSeconds() < end - kEpsilon) {
        refresh(false);
        return;
    }
    // Anchored at the moment the end was due, so the next item goes on without a gap.
    const double endClock = anchorClock_ + (end - stored) / rate_;
    item_->setStoredSeconds(end);
    anchorClock_ = std::min(endClock, now());
    pushFrame(false);
    // Tells all observers, since their next due time may lie beyond the end.
    tellObservers(end, true);
    // Kept because advancing clears item_, and the notification still has to name the item that
    // ended. It is posted last, so handlers find the end action already applied.
    auto ended = item_;
    itemDidReachEnd();
    NotificationCenter::defaultCenter().post(AVPlayerItemDidPlayToEndTimeNotification, ended);
}

void AVPlayer::itemDidReachEnd() {
    switch (actionAtItemEnd) {
    case AVPlayerActionAtItemEnd::pause:
        // Set directly instead of through setRate, as step has already stored the end time and
        // told the observers.
        rate_ = 0;
        reschedule();
        break;
    case AVPlayerActionAtItemEnd::advance:
        // rate_ is left alone, so an item set later plays on at the same rate.
        makeCurrent(nullptr);
        break;
    case AVPlayerActionAtItemEnd::none:
        reschedule();
        break;
    }
}

void AVPlayer::addLayer(const std::shared_ptr<AVPlayerLayer>& layer) {
    layers_.push_back(layer);
    int index;
    if (CGImageRef frame = frameForNow(index)) layer->showFrame(frame);
    // A layer already in a window can start a hold here if a frame is still awaited.
    updateHold();
    reschedule();
}

void AVPlayer::removeLayer(const AVPlayerLayer* layer) {
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                 [layer](const std::weak_ptr<AVPlayerLayer>& weak) {
                                     auto strong = weak.lock();
                                     // Layers that no longer exist are swept out along with the
                                     // one asked for.
                                     return !strong || strong.get() == layer;
                                 }),
                  layers_.end());
    updateHold();
    reschedule();
}

CGImageRef AVPlayer::frameForNow(int& index) {
    index = -1;
    if (!ready()) return nullptr;
    const int now = item_->frameIndexAt(liveSeconds());
    // Asking is what gets the frame made; until it is there, an earlier one is returned, with its
    // own number in index.
    item_->askForFrame(now);
    // A frame made for a later time (before a seek back or a rewind) is not shown.
    if (item_->madeFrameIndex() > now || !item_->madeFrame()) return nullptr;
    index = item_->madeFrameIndex();
    return item_->madeFrame();
}

void AVPlayer::itemFrameWasMade(AVPlayerItem& item) {
    if (&item != item_.get()) return;
    const bool wasHeld = held_;
    updateHold();
    // Time runs on from where it held: observers and the end are due from there.
    if (wasHeld && !held_) refresh(false);
    else pushFrame(false);
}

bool AVPlayer::hasLayerInWindow() const {
    for (const auto& weak : layers_)
        if (auto layer = weak.lock(); layer && layer->isInWindow()) return true;
    return false;
}

void AVPlayer::layerWindowDidChange() {
    updateHold();
    pushFrame(true);
    reschedule();
}

void AVPlayer::pushFrame(bool force) {
    if (!hasLayerInWindow()) {
        // Nothing shown: the frame is made when a layer is back in a window.
        shownItem_ = nullptr;
        return;
    }
    const int index = ready() ? item_->frameIndexAt(liveSeconds()) : -1;
    if (!force && index == shownIndex_ && shownItem_ == item_.get()) return;
    int made = -1;
    const CGImageRef frame = frameForNow(made);
    // Until the worker has made a frame the layers keep what they show; the item tells when.
    if (ready() && !frame) return;
    // Records the frame really shown, not the one wanted. If 12 was wanted but only 10 is made,
    // the next push sees a difference and tries again.
    shownIndex_ = made;
    shownItem_ = item_.get();
    // Walks a copy, so a change to layers_ during showFrame cannot upset the loop. Without a ready
    // item the frame passed on is null.
    const auto layers = layers_;
    for (const auto& weak : layers) {
        if (auto layer = weak.lock(); layer && layer->isInWindow()) layer->showFrame(frame);
    }
}

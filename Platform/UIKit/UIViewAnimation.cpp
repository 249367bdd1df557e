/*
 * Turns the property changes made inside an animation closure into basic animations on the changed
 * layers. run puts a block on a stack and calls the closure; each change passed to
 * UIViewAnimation::record meanwhile stores the old value in the innermost block, and run then adds
 * one animation per stored record. A separate counter switches recording off for
 * performWithoutAnimation.
 */
#include "Platform/UIKit/UIViewAnimation.h"

#include <algorithm>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIView.h"

namespace {

struct Record {
    // Held weakly, so a record does not keep alive a layer that the closure drops; run skips it.
    std::weak_ptr<CALayer> layer;
    std::string keyPath;
    CAAnimationValue from;
};

struct Block {
    double duration = 0;
    double delay = 0;
    CAMediaTimingFunctionName curve = CAMediaTimingFunctionName::easeInEaseOut;
    std::vector<Record> records;
};

// Animation blocks nest; performWithoutAnimation pushes a null entry.
std::vector<Block*>& blocks() {
    // The pointers refer to blocks in the frames of run, so each is valid only until its run pops
    // it.
    static std::vector<Block*> stack;
    return stack;
}
int& disabledDepth() {
    // A count, not a flag: when the inner of two nested calls ends, it falls from 2 to 1 and
    // recording stays off.
    static int depth = 0;
    return depth;
}

CAMediaTimingFunctionName curveOf(unsigned options) {
    // The curve takes bits 16 and 17; the mask drops the other option bits before the comparison.
    switch (options & (3u << 16)) {
    case UIViewAnimationOptionCurveEaseIn: return CAMediaTimingFunctionName::easeIn;
    case UIViewAnimationOptionCurveEaseOut: return CAMediaTimingFunctionName::easeOut;
    case UIViewAnimationOptionCurveLinear: return CAMediaTimingFunctionName::linear;
    default: return CAMediaTimingFunctionName::easeInEaseOut;
    }
}

void run(double duration, double delay, CAMediaTimingFunctionName curve, const UIView::Animations& animations,
         UIView::Completion completion) {
    Block block{std::max(0.0, duration), std::max(0.0, delay), curve, {}};
    blocks().push_back(&block);
    if (animations) animations();
    // Popped before the animations are added, so later changes no longer land in this block.
    blocks().pop_back();

    if (block.duration > 0) {
        for (auto& record : block.records) {
            auto layer = record.layer.lock();
            if (!layer) continue;
            auto animation = CABasicAnimation::animation(record.keyPath);
            animation->fromValue = record.from;
            animation->duration = block.duration;
            animation->beginTime = block.delay;
            animation->timingFunction = block.curve;
            layer->addAnimation(animation, record.keyPath);
        }
    }
    if (!completion) return;
    // A duration of 0.3 with a delay of 0.1 gives 0.4; without a duration the delay is dropped
    // too.
    double total = block.duration > 0 ? block.duration + block.delay : 0;
    // The completion never runs inside the call, even for a zero duration.
    RunLoop::main().schedule(total, [completion = std::move(completion)] { completion(true); });
}

}  // namespace

bool UIViewAnimation::isRecording() {
    return !blocks().empty() && disabledDepth() == 0;
}

void UIViewAnimation::record(const std::shared_ptr<CALayer>& layer, const std::string& keyPath,
                             const CAAnimationValue& oldValue) {
    if (!isRecording() || !layer) return;
    auto& records = blocks().back()->records;
    // Only the first old value counts: if opacity goes from 1 to 0.5 and then to 0, the animation
    // must start at 1.
    bool seen = std::any_of(records.begin(), records.end(), [&](const Record& r) {
        return r.keyPath == keyPath && r.layer.lock() == layer;
    });
    if (!seen) records.push_back({layer, keyPath, oldValue});
}

void UIView::animate(double duration, Animations animations, Completion completion) {
    run(duration, 0, CAMediaTimingFunctionName::easeInEaseOut, animations, std::move(completion));
}

void UIView::animate(double duration, double delay, unsigned options, Animations animations, Completion completion) {
    run(duration, delay, curveOf(options), animations, std::move(completion));
}

void UIView::animate(double duration, double delay, CGFloat /*damping*/, CGFloat /*velocity*/, unsigned options,
                     Animations animations, Completion completion) {
    run(duration, delay, curveOf(options), animations, std::move(completion));
}

void UIView::transition(const std::shared_ptr<UIView>& view, double duration, unsigned /*options*/,
                        Animations animations, Completion completion) {
    // The new state is drawn at once; the completion still waits for the duration.
    if (view) view->setNeedsDisplay();
    performWithoutAnimation(animations);
    // With no closure nothing is recorded, so this call serves only to schedule the completion.
    run(duration, 0, CAMediaTimingFunctionName::easeInEaseOut, {}, std::move(completion));
}

void UIView::performWithoutAnimation(const Animations& actions) {
    ++disabledDepth();
    if (actions) actions();
    --disabledDepth();
}

bool UIView::areAnimationsEnabled() { return disabledDepth() == 0; }

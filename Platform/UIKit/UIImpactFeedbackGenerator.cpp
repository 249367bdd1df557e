/*
 * Appends each impact, its intensity clamped to between 0 and 1, to one list shared by the whole
 * process, which the static functions read and clear.
 */
#include "Platform/UIKit/UIImpactFeedbackGenerator.h"

#include <algorithm>

namespace {
std::vector<UIImpactFeedbackGenerator::Impact>& impacts() {
    static std::vector<UIImpactFeedbackGenerator::Impact> list;
    return list;
}
}  // namespace

void UIImpactFeedbackGenerator::impactOccurred(double intensity) {
    impacts().push_back({style_, std::clamp(intensity, 0.0, 1.0)});
}

const std::vector<UIImpactFeedbackGenerator::Impact>& UIImpactFeedbackGenerator::recordedImpacts() {
    return impacts();
}

void UIImpactFeedbackGenerator::clearRecordedImpacts() { impacts().clear(); }

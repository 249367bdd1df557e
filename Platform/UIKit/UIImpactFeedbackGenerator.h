#pragma once
// Haptics have no desktop counterpart: each impact is recorded for tests and the host's log.

#include <vector>

enum class UIImpactFeedbackStyle { light, medium, heavy, soft, rigid };

class UIImpactFeedbackGenerator {
public:
    struct Impact {
        UIImpactFeedbackStyle style;
        double intensity;
    };

    explicit UIImpactFeedbackGenerator(UIImpactFeedbackStyle style = UIImpactFeedbackStyle::medium) : style_(style) {}

    UIImpactFeedbackStyle style() const { return style_; }
    void prepare() {}
    void impactOccurred() { impactOccurred(1.0); }
    void impactOccurred(double intensity);

    // Every impact of the process so far, oldest first (main thread).
    static const std::vector<Impact>& recordedImpacts();
    static void clearRecordedImpacts();

private:
    UIImpactFeedbackStyle style_;
};

#pragma once
// Labels that show a number of seconds as mm:ss, or hh:mm:ss from one hour on.

#include <cstdint>
#include <string>

#include "Platform/UIKit/UILabel.h"

// The text for a number of seconds; the hours part only when it is above 0.
std::string playerTimeText(std::int32_t seconds);

class PlayerTimeLabel : public UILabel {
public:
    using UILabel::UILabel;
    void updateTimeLabel(std::int32_t seconds) { setText(playerTimeText(seconds)); }
};

class TimeLabel : public UILabel {
public:
    using UILabel::UILabel;
    void updateTimeLabel(std::int32_t seconds) { setText(playerTimeText(seconds)); }
};

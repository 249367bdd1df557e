#pragma once
// The process-wide progress HUD: a spinner with a status text over the key window. Its
// colour and status font are settings of the process that stay in force for every later
// HUD. With touches blocked it covers the whole window so no touch passes through.
// Main thread only.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"

#include <optional>
#include <string>

class ProgressHUD {
public:
    ProgressHUD() = delete;

    static void setBackgroundColor(UIColorRef color);
    static void setFont(UIFontRef font);
    // Replaces a HUD already shown.
    static void show(const std::string& status, bool allowsInteraction = false);
    static void dismiss();

    static bool isVisible();
    static std::optional<std::string> status();
    static bool blocksTouches();
    static UIColorRef backgroundColor();
    static UIFontRef font();
};

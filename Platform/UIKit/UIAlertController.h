#pragma once
// Alerts and action sheets: a title, a message and buttons. Tapping a button (the user in
// the window host, or a test through tapAction) closes the alert, then runs its handler.

#include "Platform/UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class UIAlertControllerStyle { actionSheet, alert };
enum class UIAlertActionStyle { defaultStyle, cancel, destructive };

class UIAlertAction : public std::enable_shared_from_this<UIAlertAction> {
public:
    using Handler = std::function<void(const std::shared_ptr<UIAlertAction>&)>;

    static std::shared_ptr<UIAlertAction> make(std::optional<std::string> title, UIAlertActionStyle style,
                                               Handler handler = nullptr);
    UIAlertAction(std::optional<std::string> title, UIAlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    const std::optional<std::string>& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

private:
    std::optional<std::string> title_;
    UIAlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> make(std::optional<std::string> title, std::optional<std::string> message,
                                                   UIAlertControllerStyle preferredStyle);
    UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                      UIAlertControllerStyle preferredStyle);

    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    const std::optional<std::string>& message() const { return message_; }
    UIAlertControllerStyle preferredStyle() const { return style_; }

    // Two cancel actions are a broken invariant, as on the platform.
    void addAction(const std::shared_ptr<UIAlertAction>& action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    std::shared_ptr<UIAlertAction> preferredAction() const { return preferredAction_; }
    void setPreferredAction(const std::shared_ptr<UIAlertAction>& action) { preferredAction_ = action; }

    // Taps the button of that action: false when the alert is not on screen, the action is
    // disabled or unknown. The handler runs once the alert has been dismissed.
    bool tapAction(std::size_t index);
    bool tapAction(const std::string& title);

    void loadView() override;

private:
    void tap(const std::shared_ptr<UIAlertAction>& action);

    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    UIAlertControllerStyle style_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::shared_ptr<UIAlertAction> preferredAction_;
    bool tapped_ = false;
};

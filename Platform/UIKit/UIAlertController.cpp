/*
 * Keeps an alert's texts and actions, and turns a tap into a dismissal followed by the action's
 * handler. The buttons of the loaded view report an index to tapAction(), and the lookup by title
 * ends in the same function, so both pass the same checks before tap() starts the dismissal.
 */
#include "Platform/UIKit/UIAlertController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIAlertControllerView.h"

std::shared_ptr<UIAlertAction> UIAlertAction::make(std::optional<std::string> title, UIAlertActionStyle style,
                                                   Handler handler) {
    return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
}

std::shared_ptr<UIAlertController> UIAlertController::make(std::optional<std::string> title,
                                                           std::optional<std::string> message,
                                                           UIAlertControllerStyle preferredStyle) {
    return std::make_shared<UIAlertController>(std::move(title), std::move(message), preferredStyle);
}

UIAlertController::UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                                     UIAlertControllerStyle preferredStyle)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(preferredStyle) {
    // The base class gets an empty string for an absent title; alertTitle_ still tells the two
    // apart.
    setTitle(alertTitle_.value_or(""));
    // The presenter stays on screen behind the alert.
    setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    if (!action) fatalError("UIAlertController: cannot add a null action");
    if (action->style() == UIAlertActionStyle::cancel) {
        for (auto& existing : actions_) {
            if (existing->style() == UIAlertActionStyle::cancel)
                fatalError("UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
        }
    }
    actions_.push_back(action);
}

bool UIAlertController::tapAction(std::size_t index) {
    if (index >= actions_.size()) return false;
    auto action = actions_[index];
    // tapped_ blocks further taps from the moment one is accepted until its dismissal completes,
    // so one showing runs at most one handler.
    if (!action->isEnabled() || tapped_ || !presentingViewController() || isBeingPresented() || isBeingDismissed())
        return false;
    tap(action);
    return true;
}

bool UIAlertController::tapAction(const std::string& title) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        // The first match decides: if it is disabled, a later action with the same title is not
        // tried. An absent title matches no string, not even an empty one.
        if (actions_[i]->title() == title) return tapAction(i);
    }
    return false;
}

void UIAlertController::tap(const std::shared_ptr<UIAlertAction>& action) {
    tapped_ = true;
    // The completion owns both the alert and the action, so they outlive the dismissal even if the
    // presenter held the last other reference.
    auto keep = std::static_pointer_cast<UIAlertController>(shared_from_this());
    dismiss(true, [keep, action] {
        // Reset before the handler runs, so that an alert presented again accepts taps.
        keep->tapped_ = false;
        if (action->handler()) action->handler()(action);
    });
}

void UIAlertController::loadView() {
    std::weak_ptr<UIAlertController> weak = std::static_pointer_cast<UIAlertController>(shared_from_this());
    setView(makeAlertView(*this, [weak](std::size_t index) {
        if (auto alert = weak.lock()) alert->tapAction(index);
    }));
}

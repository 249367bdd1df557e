#pragma once
// Internal to UIKit: runs modal presentations and dismissals for UIViewController.

#include "Platform/UIKit/UIViewControllerTransitioning.h"

#include <functional>
#include <memory>

class UIView;
class UIViewController;
class UIPresentationController;
struct UIPresentationRecord;

class UIPresentationMachinery {
public:
    using Completion = std::function<void()>;

    static void present(const std::shared_ptr<UIViewController>& source,
                        const std::shared_ptr<UIViewController>& controller, bool animated, Completion completion);
    static void dismiss(const std::shared_ptr<UIViewController>& receiver, bool animated, Completion completion);

    static std::shared_ptr<UIViewController> presentedViewController(const UIViewController& controller);
    static std::shared_ptr<UIPresentationController> presentationController(const UIViewController& controller);
    static std::shared_ptr<UIViewControllerTransitionCoordinator> transitionCoordinator(const UIViewController& controller);
    static bool isBeing(const UIViewController& controller, bool presented);

    // The presentation links of a controller, for the transition steps.
    static std::shared_ptr<UIPresentationRecord>& presentationOf(UIViewController& controller);
    static std::weak_ptr<UIViewController>& presentingOf(UIViewController& controller);
    static std::weak_ptr<UIPresentationRecord>& presentedInOf(UIViewController& controller);

    // Seconds of the default slide and fade transitions.
    static constexpr double kDefaultDuration = 0.3;
};

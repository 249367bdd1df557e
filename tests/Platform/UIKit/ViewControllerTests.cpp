/*
 * Checks when a controller loads its view, hears about layout, receives touches and shares
 * appearance calls with its children. Controllers write their calls to a common log, and the tests
 * compare its order with takeLog, which also empties it so that the next check sees new entries
 * alone.
 */
#include "ControllerTestSupport.h"

#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

namespace {

class LayoutController : public RecordingController {
public:
    using RecordingController::RecordingController;
    int loads = 0;
    void loadView() override {
        ++loads;
        // The override counts and sets no view itself, so the base call is needed to provide one.
        UIViewController::loadView();
    }
    void viewWillLayoutSubviews() override { note("viewWillLayoutSubviews"); }
    void viewDidLayoutSubviews() override { note("viewDidLayoutSubviews"); }
    // The touch is not passed on, so it ends its climb here.
    void touchesBegan(const UITouchSet&, const UIEvent*) override { note("touchesBegan"); }
};

using ViewController = ControllerTest;

TEST_F(ViewController, TheViewLoadsOnceWhenFirstAskedFor) {
    auto screen = std::make_shared<LayoutController>("screen", log);
    EXPECT_FALSE(screen->isViewLoaded());
    auto view = screen->view();
    EXPECT_EQ(screen->view(), view);
    EXPECT_EQ(screen->loads, 1);
    EXPECT_EQ(view->frame(), UIScreen::main()->bounds());
    EXPECT_EQ(takeLog(), (CallLog{"screen.viewDidLoad"}));
    EXPECT_EQ(view->next(), screen) << "the controller follows its view in the responder chain";
}

TEST_F(ViewController, LayoutOfTheViewIsToldOnBothSides) {
    auto screen = std::make_shared<LayoutController>("screen", log);
    showRoot(screen);
    // Showing the root may already have laid the view out; without a fresh mark layoutIfNeeded
    // would have nothing to do.
    screen->view()->setNeedsLayout();
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(takeLog(), (CallLog{"screen.viewWillLayoutSubviews", "screen.viewDidLayoutSubviews"}));
}

TEST_F(ViewController, UnhandledTouchesReachTheController) {
    auto screen = std::make_shared<LayoutController>("screen", log);
    showRoot(screen);
    auto child = std::make_shared<UIView>(CGRect{10, 10, 100, 100});
    screen->view()->addSubview(child);
    // (50, 50) falls in the child, which spans 10 to 110. It doesn't handle touches, so the event
    // climbs through the root view to the controller.
    auto touch = std::make_shared<UITouch>(window, CGPoint{50, 50}, RunLoop::main().now());
    UIApplication::shared()->sendEvent(UIEvent({touch}, RunLoop::main().now()));
    EXPECT_EQ(takeLog(), (CallLog{"screen.touchesBegan"}));
    // Ends the touch so that it doesn't stay open in the shared application.
    touch->update(CGPoint{50, 50}, UITouchPhase::ended, RunLoop::main().now());
    UIApplication::shared()->sendEvent(UIEvent({touch}, RunLoop::main().now()));
}

TEST_F(ViewController, ChildrenInTheViewShareTheAppearanceCalls) {
    auto parent = controller("parent");
    auto shown = controller("shown");
    auto offscreen = controller("offscreen");
    for (auto& child : {shown, offscreen}) {
        parent->addChild(child);
        child->didMoveToParent(parent);
    }
    // The offscreen controller is a child too, but its view is not in the tree, so no appearance
    // calls are expected for it.
    parent->view()->addSubview(shown->view());
    // Asking for the views has already logged their loading.
    log->clear();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    EXPECT_EQ(takeLog(), (CallLog{"parent.viewWillAppear", "shown.viewWillAppear", "parent.viewDidAppear",
                                  "shown.viewDidAppear"}));
    shown->removeFromParent();
    EXPECT_EQ(takeLog(), (CallLog{"shown.didMoveToNoParent"}));
    EXPECT_EQ(parent->children(), (std::vector<std::shared_ptr<UIViewController>>{offscreen}));
}

}  // namespace

/*
 * Checks how a navigation controller keeps its stack, its views and the life cycle messages of its
 * screens in step. The fixture puts a one-screen stack in the window, and the tests then push, pop
 * or replace screens. They compare the recorded messages with an exact list, so order matters as
 * well as content. Animated changes are checked twice, right after the call and again once the run
 * loop's clock has been moved past the slide.
 */
#include "ControllerTestSupport.h"

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIView.h"

namespace {

class Navigation : public ControllerTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up first, because controller() and showRoot() come from
        // it. The tests that compare the log right away also count on it being empty when this
        // returns.
        ControllerTest::SetUp();
        root = controller("root");
        navigation = UINavigationController::make(root);
        showRoot(navigation);
    }
    std::shared_ptr<RecordingController> root;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(Navigation, TheRootAppearsWithTheWindow) {
    auto fresh = controller("fresh");
    auto other = UINavigationController::make(fresh);
    // Wrapping a controller tells it about its new parent at once, before its view is loaded or
    // shown.
    EXPECT_EQ(takeLog(), (CallLog{"fresh.didMoveToParent"}));
    // The outgoing root finishes disappearing before the incoming screen even loads its view.
    window->setRootViewController(other);
    EXPECT_EQ(takeLog(), (CallLog{"root.viewWillDisappear", "root.viewDidDisappear", "fresh.viewDidLoad",
                                  "fresh.viewWillAppear", "fresh.viewDidAppear"}));
    EXPECT_EQ(fresh->view()->superview(), other->view());
}

TEST_F(Navigation, PushAndPopCallTheLifeCycleInOrder) {
    auto editor = controller("editor");
    navigation->pushViewController(editor, true);
    EXPECT_EQ(navigation->topViewController(), editor);
    EXPECT_EQ(editor->navigationController(), navigation);
    // The pushed view loads before the "will" messages go out, and the covered screen hears first.
    // The "did" messages and didMoveToParent wait for the end of the slide.
    EXPECT_EQ(takeLog(), (CallLog{"editor.viewDidLoad", "root.viewWillDisappear", "editor.viewWillAppear"}));
    RunLoop::main().advance(UINavigationController::kTransitionDuration);
    EXPECT_EQ(takeLog(), (CallLog{"root.viewDidDisappear", "editor.viewDidAppear", "editor.didMoveToParent"}));
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(editor->view()->frame(), navigation->view()->bounds());

    auto popped = navigation->popViewController(true);
    EXPECT_EQ(popped, editor);
    // The stack changes at once; the views follow at the end of the slide.
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{root}));
    // Only the "will" messages have gone out here. The popped screen is told it has no parent
    // after the slide, as its last message.
    EXPECT_EQ(takeLog(), (CallLog{"editor.viewWillDisappear", "root.viewWillAppear"}));
    RunLoop::main().advance(UINavigationController::kTransitionDuration);
    EXPECT_EQ(takeLog(), (CallLog{"editor.viewDidDisappear", "root.viewDidAppear", "editor.didMoveToNoParent"}));
    EXPECT_EQ(editor->view()->superview(), nullptr);
    EXPECT_EQ(editor->navigationController(), nullptr);
}

// The last screen can't be popped: both calls return an empty result, the stack keeps its one
// entry and no life cycle message is sent.
TEST_F(Navigation, PoppingTheRootDoesNothing) {
    EXPECT_EQ(navigation->popViewController(false), nullptr);
    EXPECT_TRUE(navigation->popToRootViewController(false).empty());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(log->empty());
}

TEST_F(Navigation, PopToRootReturnsThePoppedScreensTopFirst) {
    auto a = controller("a");
    auto b = controller("b");
    navigation->pushViewController(a, false);
    navigation->pushViewController(b, false);
    // Drops the messages of the two pushes, so that the comparison below sees the pop alone.
    log->clear();
    auto popped = navigation->popToRootViewController(false);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>>{b, a}));
    // Screen a was covered by b, so it gets no appearance messages, only the loss of its parent.
    // Those parent messages run from the bottom up, a then b, while the returned list is b then a.
    EXPECT_EQ(takeLog(), (CallLog{"b.viewWillDisappear", "root.viewWillAppear", "b.viewDidDisappear",
                                  "root.viewDidAppear", "a.didMoveToNoParent", "b.didMoveToNoParent"}));
}

TEST_F(Navigation, APushDuringASlideFinishesTheSlideFirst) {
    auto a = controller("a");
    auto b = controller("b");
    navigation->pushViewController(a, true);
    // The clock hasn't moved since the first push, so this one arrives while a is still sliding
    // in. Afterwards only b may be visible, and a's view must not be left behind in the hierarchy.
    navigation->pushViewController(b, true);
    RunLoop::main().advance(1);
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(b->view()->superview(), navigation->view());
    EXPECT_EQ(a->view()->superview(), nullptr);
}

TEST_F(Navigation, VisibleControllerIsWhatIsPresentedOverTheStack) {
    auto editor = controller("editor");
    navigation->pushViewController(editor, false);
    EXPECT_EQ(navigation->visibleViewController(), editor);
    auto sheet = controller("sheet");
    editor->present(sheet, false);
    // The editor asked for the presentation, but the presenter on record is the navigation
    // controller that contains it.
    EXPECT_EQ(sheet->presentingViewController(), navigation);
    EXPECT_EQ(navigation->visibleViewController(), sheet);
}

TEST_F(Navigation, BarAndSwipeBackAreFlags) {
    navigation->navigationBar()->setHidden(true);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // Hiding went through the bar and showing goes through the controller, which proves that both
    // act on the same flag.
    navigation->setNavigationBarHidden(false);
    EXPECT_FALSE(navigation->navigationBar()->isHidden());
    auto swipe = navigation->interactivePopGestureRecognizer();
    ASSERT_NE(swipe, nullptr);
    swipe->setEnabled(false);
    // The recognizer is fetched again, so the test fails if the getter hands out a new one each
    // time.
    EXPECT_FALSE(navigation->interactivePopGestureRecognizer()->isEnabled());
}

TEST_F(Navigation, SetViewControllersReplacesTheStack) {
    auto a = controller("a");
    auto b = controller("b");
    // The old root isn't in the new list, so it must lose both its parent and its visibility. The
    // last entry, b, becomes the top.
    navigation->setViewControllers({a, b}, false);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a, b}));
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(root->isVisible());
    EXPECT_FALSE(a->isViewLoaded()) << "screens under the top load their views only when shown";
}

TEST_F(Navigation, PushingTheSameScreenTwiceStops) {
    auto editor = controller("editor");
    navigation->pushViewController(editor, false);
    // The death test runs the second push in a child process and matches its error output, so this
    // process and its stack are not affected.
    EXPECT_DEATH(navigation->pushViewController(editor, false), "more than once");
}

}  // namespace

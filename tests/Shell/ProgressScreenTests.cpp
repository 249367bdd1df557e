/*
 * Drives the progress screen through the run loop with a simulated clock and checks its counter,
 * its fades and its dismissal. A fixture puts a plain editor screen in the key window and presents
 * the progress screen over it. The tests then feed in progress values and move time forward with
 * advance(), so what the editor presents tells whether the screen has closed.
 */
#include "ShellTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Shell/ProgressShowViewController.h"

namespace {

class ProgressScreenTest : public ShellTest {
protected:
    // The base set-up comes first because it drops the window and replaces the application. An
    // editor shown before it would be lost.
    void SetUp() override {
        ShellTest::SetUp();
        showInKeyWindow(editor);
    }
    std::shared_ptr<ProgressShowViewController> present(bool withPercent) {
        auto progress = UIStoryboard::make("EditingSubviews")
                            ->instantiateViewController<ProgressShowViewController>("ProgressShowViewController");
        progress->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
        // The choice of panel has to be made before presenting. A change made once the screen is
        // up has no effect, as the test without a counter checks.
        progress->showProgressWithPercent = withPercent;
        editor->present(progress, false);
        RunLoop::main().runUntilIdle();
        return progress;
    }
    std::string counter(const ProgressShowViewController& progress) { return progress.progressCountLabel.lock()->text(); }
    std::shared_ptr<UIViewController> editor = std::make_shared<UIViewController>();
};

TEST_F(ProgressScreenTest, CounterShowsWholePercentsAndOnlyExactly100Closes) {
    auto progress = present(true);
    EXPECT_EQ(progress->progressView, progress->progressViewWithPercent.lock());
    EXPECT_EQ(progress->progressViewWithoutPercent.lock()->alpha(), 0);
    EXPECT_EQ(progress->progressView->layer()->cornerRadius(), 20);
    // Fades in over 0.3 s once it has appeared.
    EXPECT_EQ(progress->progressContainerView.lock()->alpha(), 1);

    struct Case {
        float progress;
        std::string text;
    };
    // The percentage is cut, not rounded: 0.995 gives 99. The product has to stay in float: 1.01f
    // * 100 rounds to 101 there, while in double it is 100.9999990 and would be cut to 100, which
    // closes the screen.
    for (const Case& c : {Case{0.0f, "0%"}, Case{0.57f, "57%"}, Case{0.995f, "99%"}, Case{1.01f, "101%"}}) {
        progress->updateProgress(c.progress);
        EXPECT_EQ(counter(*progress), c.text);
        // A full second is longer than the whole closing takes, so a screen still presented here
        // was never closing.
        RunLoop::main().advance(1);
        EXPECT_EQ(editor->presentedViewController(), progress) << c.text;
    }
    // 100.9 is cut to 100, so this closes the screen although the value is not 1. The alpha reads
    // 0 at once, while the screen itself leaves between 0.2 and 0.4 seconds later.
    progress->updateProgress(1.009f);
    EXPECT_EQ(counter(*progress), "100%");
    EXPECT_EQ(progress->progressContainerView.lock()->alpha(), 0);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(editor->presentedViewController(), progress);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(editor->presentedViewController(), nullptr);
}

TEST_F(ProgressScreenTest, WithoutCounterOnlyThePlainPanelShowsAndLaterChoicesAreIgnored) {
    auto progress = present(false);
    EXPECT_EQ(progress->progressViewWithPercent.lock()->alpha(), 0);
    EXPECT_EQ(progress->progressViewWithoutPercent.lock()->alpha(), 1);
    progress->showProgressWithPercent = true;
    EXPECT_EQ(progress->progressViewWithPercent.lock()->alpha(), 0);

    // Two closing reports: the second fade must not dismiss the editor's own presenter. The
    // dismissal completion runs once, with the screen gone, so the editor may present again.
    std::vector<std::shared_ptr<UIViewController>> presentedAtCompletion;
    progress->dismissCompletion = [&] { presentedAtCompletion.push_back(editor->presentedViewController()); };
    progress->updateProgress(1.0f);
    RunLoop::main().advance(0.1);
    progress->updateProgress(1.0f);
    RunLoop::main().advance(1);
    EXPECT_EQ(editor->presentedViewController(), nullptr);
    EXPECT_NE(editor->viewIfLoaded()->window(), nullptr);
    // The braces make a vector of one null pointer, so this checks both that the completion ran
    // once and that nothing was presented by then.
    EXPECT_EQ(presentedAtCompletion, std::vector<std::shared_ptr<UIViewController>>{nullptr});
}

TEST_F(ProgressScreenTest, ContainerIsTransparentUntilTheScreenAppears) {
    auto progress = UIStoryboard::make("EditingSubviews")
                        ->instantiateViewController<ProgressShowViewController>("ProgressShowViewController");
    // Loads the view without presenting it, so nothing that waits for the screen to appear has
    // run.
    progress->loadViewIfNeeded();
    EXPECT_EQ(progress->progressContainerView.lock()->alpha(), 0);
}

}  // namespace

// Screens shown as sheets: the presented view takes the sheet's frame and its content follows
// by its autoresizing masks, so nothing of a screen laid out for the whole screen falls below
// the window.
#include "ControllerTestSupport.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIPresentationController.h"
#include "Platform/UIKit/UIScrollView.h"

namespace {

// Laid out for the whole screen, as screens load: one view that stretches, one that stays.
class ScreenSizedController : public UIViewController {
public:
    // Sizes everything from the screen before any sheet frame is known, so the content fits a
    // sheet only if resizing the root also resizes it.
    void loadView() override {
        const CGRect screen = UIScreen::main()->bounds();
        auto root = std::make_shared<UIView>(screen);
        header = std::make_shared<UIView>(CGRect{0, 0, screen.size.width, 40});
        root->addSubview(header);
        // On a 390 by 844 screen this is 804 points tall, ending exactly at the root's bottom
        // edge.
        content = std::make_shared<UIView>(CGRect{0, 40, screen.size.width, screen.size.height - 40});
        // Combining the two flags with | gives an integer, so it is cast back to the mask type.
        content->autoresizingMask =
            static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        root->addSubview(content);
        setView(root);
    }
    std::shared_ptr<UIView> header;
    std::shared_ptr<UIView> content;
};

using Sheet = ControllerTest;

TEST_F(Sheet, ThePresentedViewTakesTheSheetsFrameAndItsContentFollows) {
    struct Case {
        UIModalPresentationStyle style;
        bool animated;
    };
    // Animated and immediate presentation alternate over the styles, so both routes must end in
    // the same layout.
    for (const Case& c : {Case{UIModalPresentationStyle::automatic, true}, Case{UIModalPresentationStyle::pageSheet, false},
                          Case{UIModalPresentationStyle::formSheet, true}, Case{UIModalPresentationStyle::popover, false}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto root = controller("root");
        showRoot(root);
        auto sheet = std::make_shared<ScreenSizedController>();
        sheet->setModalPresentationStyle(c.style);
        root->present(sheet, c.animated);
        // Gives an animated presentation time to finish before the frames are read, then drains
        // the work it queued.
        RunLoop::main().advance(0.35);
        RunLoop::main().runUntilIdle();

        const CGRect frame = sheet->presentationController()->frameOfPresentedViewInContainerView();
        EXPECT_GT(frame.minY(), 0) << "a sheet leaves the presenter showing above it";
        EXPECT_EQ(frame.maxY(), window->bounds().maxY());
        EXPECT_EQ(sheet->view()->frame(), frame);
        // The header was laid out at the screen's width and stays so, which means this also
        // expects the sheet to span that width.
        EXPECT_EQ(sheet->header->frame(), (CGRect{0, 0, frame.width(), 40}));
        // Converted to window coordinates because the content's frame is relative to the sheet. If
        // a sheet began at 50 in an 844-point window, its height would be 794 and the content's
        // 754, and 50 + 40 + 754 is 844 again.
        const CGRect content = sheet->content->convertTo(sheet->content->bounds(), window.get());
        EXPECT_EQ(content.maxY(), window->bounds().maxY()) << "the stretching content ends with the window";

        // Taken down without animation so that the next style starts with nothing presented.
        sheet->dismiss(false);
        RunLoop::main().runUntilIdle();
    }
}

class PickerSheet : public ControllerTest {
protected:
    // The library source is static and would outlive the test, so it is cleared once the base
    // class has torn down its own state.
    void TearDown() override {
        ControllerTest::TearDown();
        UIImagePickerController::setLibrarySource(nullptr);
    }
};

TEST_F(PickerSheet, ScrolledToItsEndTheGridShowsItsLastRowWholeInTheWindow) {
    // Files that are not there: the cells keep their grey, which is all this needs.
    std::vector<UIImagePickerLibraryItem> items;
    for (int i = 0; i < 40; ++i) items.push_back({"/nonexistent/IMG_" + std::to_string(i) + ".jpg", nullptr, false});
    // The items are captured by copy, so the source does not depend on this function's local
    // vector.
    UIImagePickerController::setLibrarySource([items] { return items; });
    auto host = std::make_shared<UIViewController>();
    showRoot(host);
    auto picker = std::make_shared<UIImagePickerController>();
    host->present(picker, true);
    RunLoop::main().advance(0.35);
    RunLoop::main().runUntilIdle();

    std::shared_ptr<UIScrollView> grid;
    // The grid is looked for among the direct subviews only; with several scroll views the last
    // one would be taken.
    for (const auto& view : picker->view()->subviews())
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(view)) grid = scroll;
    ASSERT_TRUE(grid);
    ASSERT_FALSE(grid->subviews().empty());
    EXPECT_EQ(grid->convertTo(grid->bounds(), window.get()).maxY(), window->bounds().maxY());

    grid->setContentOffset(grid->maximumContentOffset());
    std::shared_ptr<UIView> last;
    // Picks the button reaching furthest down. The >= lets a later button win a tie, so within the
    // bottom row the last one in subview order is kept.
    for (const auto& view : grid->subviews())
        if (std::dynamic_pointer_cast<UIButton>(view) && (!last || view->frame().maxY() >= last->frame().maxY())) last = view;
    ASSERT_TRUE(last);
    // Read after scrolling, so the conversion takes the new content offset into account.
    const CGRect seen = last->convertTo(last->bounds(), window.get());
    EXPECT_LE(seen.maxY(), window->bounds().maxY()) << "the last row ends " << seen.maxY() - window->bounds().maxY()
                                                    << " points below the window";
    // Together with the check above, this means the row is cut off neither at the window's bottom
    // nor at the grid's top.
    EXPECT_GE(seen.minY(), grid->convertTo(grid->bounds(), window.get()).minY());

    picker->dismiss(false);
    RunLoop::main().runUntilIdle();
}

}  // namespace

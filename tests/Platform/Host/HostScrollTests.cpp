// A scroll view whose content slides by whole pixels has its drawn pixels moved, not drawn
// again: only what scrolls into view and what changed is drawn, and the screen is what a full
// redraw shows.
#include "HostFrameTest.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts how often the compositor asks it to draw.
class CountingView : public UIView {
public:
    using UIView::UIView;
    // Counts first, then draws as a plain view would, so counting does not alter the pixels.
    void draw(const CGRect& rect) override {
        ++draws;
        UIView::draw(rect);
    }
    int draws = 0;
};

// A list of coloured, titled rows in an opaque scroll view, with a badge over its corner.
struct ListScene {
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::main()->bounds());
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UIScrollView> list = std::make_shared<UIScrollView>(CGRect{16, 96, 358, 600});
    std::vector<std::shared_ptr<CountingView>> rows;
    std::shared_ptr<UIView> badge = std::make_shared<UIView>(CGRect{330, 80, 40, 40});

    // Rows start every 140 points and are 121 high, leaving 19 points of the black list between
    // them. The last one ends at 13 * 140 + 121 = 1941, inside the content height of 2000.
    ListScene() {
        window->setRootViewController(root);
        root->view()->setBackgroundColor(UIColor::white());
        list->setBackgroundColor(UIColor::black());
        list->setContentSize({358, 2000});
        root->view()->addSubview(list);
        for (int i = 0; i < 14; ++i) {
            auto row = std::make_shared<CountingView>(CGRect{0, i * 140.0, 358, 121});
            // Each row has its own colour, with red rising from 0.1 to 0.88 and blue falling from
            // 0.8 to 0.15, so pixels moved to the wrong row show up in the comparison.
            row->setBackgroundColor(UIColor::make(0.1 + 0.06 * i, 0.4, 0.8 - 0.05 * i, 1));
            row->layer()->setCornerRadius(14);
            row->setClipsToBounds(true);
            auto title = std::make_shared<UILabel>(CGRect{20, 30, 200, 30});
            title->setText("Row " + std::to_string(i));
            title->setTextColor(UIColor::white());
            row->addSubview(title);
            list->addSubview(row);
            rows.push_back(row);
        }
        // The badge covers the list's top edge from y 96 to 120 and is translucent. Moving the
        // list's pixels must not carry the badge along, and what shows through it has to be
        // blended anew.
        badge->setBackgroundColor(UIColor::make(1, 0.5, 0, 0.8));
        root->view()->addSubview(badge);
        window->makeKeyAndVisible();
    }
    int draws() const {
        int sum = 0;
        for (const auto& row : rows) sum += row->draws;
        return sum;
    }
};

using HostScroll = HostFrameTest;

TEST_F(HostScroll, ScrolledPixelsMoveAndTheScreenIsWhatAFullRedrawShows) {
    struct Case {
        std::string name;
        std::function<void(ListScene&)> change;
        int untouched;  // a row in view that moved without being drawn again; -1: none
    };
    const std::vector<Case> cases = {
        {"down",
         [](ListScene& s) {
             // From the starting offset of 5 the content moves up 25. Row 2 spans 280 to 401, in
             // view both before (5 to 605) and after (30 to 630).
             s.list->setContentOffset({0, 30});
         },
         2},
        {"back up",
         [](ListScene& s) {
             // A negative offset uncovers 12 points of background above the first row.
             s.list->setContentOffset({0, -12});
         },
         2},
        {"sideways",
         [](ListScene& s) {
             // The vertical offset also goes from 5 back to 0, so the content moves along both
             // axes.
             s.list->setContentOffset({7, 0});
         },
         -1},
        {"a row changes meanwhile",
         [](ListScene& s) {
             s.list->setContentOffset({0, 45});
             // Row 1 needs drawing for its new colour; row 3, at 420 to 541, stays in view and
             // must only move.
             s.rows[1]->setBackgroundColor(UIColor::green());
         },
         3},
        {"a row leaves meanwhile",
         [](ListScene& s) {
             s.list->setContentOffset({0, 45});
             s.rows[2]->removeFromSuperview();
         },
         1},
        {"the badge over it moves meanwhile",
         [](ListScene& s) {
             s.list->setContentOffset({0, 20});
             // Both the place the badge leaves and the one it takes need redrawing, while row 2
             // lies well below them.
             s.badge->setFrame({300, 100, 40, 40});
         },
         2},
        {"part of a pixel",
         [](ListScene& s) {
             // A shift of 5.5 pixels at scale 1 leaves no drawn pixel that could simply be moved.
             s.list->setContentOffset({0, 10.5});
         },
         -1},
        {"its background changes too",
         [](ListScene& s) {
             s.list->setContentOffset({0, 30});
             s.list->setBackgroundColor(UIColor::darkGray());
         },
         -1},
        {"further than it shows",
         [](ListScene& s) {
             // The jump of 895 exceeds the list's height of 600, so nothing shown before is still
             // in view.
             s.list->setContentOffset({0, 900});
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScene scene;
        scene.list->setContentOffset({0, 5});
        ASSERT_TRUE(renderer.render(scene.window, true));
        // Drawing the first frame counted too; from here only the frame after the change does.
        for (auto& row : scene.rows) row->draws = 0;
        c.change(scene);
        ASSERT_TRUE(renderer.render(scene.window));
        if (c.untouched >= 0)
            EXPECT_EQ(scene.rows[c.untouched]->draws, 0) << "its pixels moved";
        else
            EXPECT_GT(scene.draws(), 0);
        // Compares the whole screen, so stale pixels outside the list are found as well.
        EXPECT_EQ(differingFromFullRedraw(scene.window), 0);
        // Each case makes its own window key and visible, so this one is hidden before the next is
        // built.
        scene.window->setHidden(true);
    }
}

}  // namespace

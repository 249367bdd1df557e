// The clone stamp on the object-removal screen: entry, hint, bar, mirrors, type popup,
// and painting with every type and mirror, and restore.

#include "EditingScreenFixture.h"
#include "EditorPictureMatch.h"

#include "../Support/TouchSynthesis.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UISlider.h"
#include "Src/ObjectRemoval/BrushSettingViewController.h"
#include "Src/Shell/CommonConstants.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

class EditingCloneStampTest : public EditingScreenFixture {
protected:
    // The canvas is built only after a picture is present, so a test has to open one before
    // calling this or a helper that relies on it.
    std::shared_ptr<MTKDrawingView> drawing() { return screen->containerView.lock()->drawingView; }
    void enterCloneStamp() { tap(std::static_pointer_cast<UIView>(cloneButton())); }
    std::shared_ptr<UIButton> cloneButton() {
        // The fifth button of the tool bar.
        return std::static_pointer_cast<UIButton>(screen->hiddenView.lock()->subviews().at(4));
    }
    // Only direct children of the screen's view count, and a null pointer gives false. The hidden
    // flag is not considered, so this tells whether a view is attached rather than whether it can
    // be seen.
    bool onScreen(const std::shared_ptr<UIView>& view) { return view && view->superview() == screen->view(); }
    // Counts image views among the canvas's children instead of looking at the current marker
    // pointer, so a marker left behind by an earlier round is found too.
    int markersOnCanvas() {
        int count = 0;
        for (const auto& view : drawing()->subviews()) count += std::dynamic_pointer_cast<UIImageView>(view) ? 1 : 0;
        return count;
    }
    // Counting by type finds a second chooser even when the screen's own pointer refers only to
    // the latest one.
    int mirrorViewsOnScreen() {
        int count = 0;
        for (const auto& view : screen->view()->subviews()) count += std::dynamic_pointer_cast<MirroView>(view) ? 1 : 0;
        return count;
    }
};

TEST_F(EditingCloneStampTest, EntryResetsTheStampAndShowsTheHintOnlyOnce) {
    open(pictureWithObject());
    // Opacity, flip and type are all moved away from their defaults first; otherwise the checks
    // after the entry would pass even if nothing had been reset.
    screen->opacityDidChange(0.4f);
    drawing()->cloneStampModel->isHorizontallyFlip = true;
    drawing()->cloneStampModel->type = CloneStampModel::CloneStampType::Texture;

    enterCloneStamp();
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::cloneStamp);
    EXPECT_TRUE(onScreen(screen->cloneBarBg));
    EXPECT_TRUE(screen->hiddenView.lock()->isHidden());
    EXPECT_EQ(screen->opacityValue, 1.0);
    EXPECT_EQ(drawing()->brushOpacity, 1.0f);
    EXPECT_EQ(drawing()->cloneStampModel->type, CloneStampModel::CloneStampType::Classic);
    EXPECT_FALSE(drawing()->cloneStampModel->isHorizontallyFlip);
    EXPECT_TRUE(showsPicture(screen->cloneBarBg->brushBtn, "Brush Selected"));
    EXPECT_TRUE(onScreen(screen->labelView));
    EXPECT_TRUE(onScreen(screen->triangleView));
    // The stored number grows with each entry, to 1 here and 2 below, and the hint is attached
    // only on the first.
    EXPECT_EQ(UserDefaults::standard()->integerForKey("showLabel"), 1);

    // Leaving through the bar has to restore the quick tool and the tool bar and also take down
    // the hint, which is still attached at this point.
    screen->cloneBarBg->backBtnPressed();
    settle();
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::quick);
    EXPECT_FALSE(screen->hiddenView.lock()->isHidden());
    EXPECT_FALSE(onScreen(screen->cloneBarBg));
    EXPECT_FALSE(onScreen(screen->labelView));
    EXPECT_EQ(screen->isBlankStateSaved, std::optional<bool>(true));

    enterCloneStamp();
    EXPECT_FALSE(onScreen(screen->labelView));
    EXPECT_EQ(UserDefaults::standard()->integerForKey("showLabel"), 2);
}

// The clone-stamp bar hides the tool bar, yet the brush-settings button stays reachable and
// opens the popup's clone variant with its opacity row.
TEST_F(EditingCloneStampTest, BrushSettingsStayReachableAndOpenTheCloneVariant) {
    open(pictureWithObject());
    enterCloneStamp();
    // A synthetic tap is used instead of calling the handler, so the test fails if another view
    // covers the button.
    tap(screen->brushSettingsButton.lock());
    auto popup = std::dynamic_pointer_cast<BrushSettingViewController>(screen->presentedViewController());
    // The popup is dereferenced right after this, so the test has to stop here when nothing was
    // presented.
    ASSERT_TRUE(popup) << "the tap did not reach the brush-settings button";
    EXPECT_TRUE(popup->isCloneType);
    EXPECT_FALSE(popup->opacitySlider.lock()->isHidden());
}

TEST_F(EditingCloneStampTest, MirrorChoicesSetFlipsAndReturnToTheCloneBrush) {
    open(pictureWithObject());
    enterCloneStamp();
    struct Case {
        // The choices are kept as member pointers so that one loop can call each of them on the
        // live screen and compare the result with its row.
        void (EditingViewController::*choice)();
        bool horizontal, vertical;
        const char* selected;
    };
    const Case cases[] = {{&EditingViewController::didSelectHorizontal, true, false, "HorizontalSelected"},
                          {&EditingViewController::didSelectVertical, false, true, "VerticalSelected"},
                          {&EditingViewController::didSelectDiagonal, true, true, "DiagonalSelected"},
                          {&EditingViewController::didSelectNone, false, false, "NoneSelected"}};
    for (const auto& c : cases) {
        // Each round starts from the restore tool; otherwise the check that a choice returns to
        // the clone stamp would hold without the choice doing anything.
        screen->cloneBarBg->restoreBtnPressed();
        EXPECT_EQ(screen->currentlySelectedOperation, OperationType::restore);
        // The button is pressed twice on purpose: the second press must not leave two choosers on
        // the screen.
        screen->cloneBarBg->mirrorBtnPressed();
        screen->cloneBarBg->mirrorBtnPressed();
        EXPECT_EQ(mirrorViewsOnScreen(), 1);
        ((*screen).*c.choice)();
        EXPECT_EQ(drawing()->cloneStampModel->isHorizontallyFlip, c.horizontal);
        EXPECT_EQ(drawing()->cloneStampModel->isVerticallyFlip, c.vertical);
        EXPECT_EQ(screen->currentlySelectedOperation, OperationType::cloneStamp);
        EXPECT_EQ(mirrorViewsOnScreen(), 0);
        EXPECT_TRUE(showsPicture(screen->cloneBarBg->brushBtn, "Brush Selected"));
        // The chooser opens with the current flips marked.
        screen->didTapMirroring();
        // The four selected pictures have different names, so it is enough that one of the buttons
        // shows the expected name.
        EXPECT_TRUE(showsPicture(screen->mirrorBG->diagonalBtn, c.selected) ||
                    showsPicture(screen->mirrorBG->horizontalBtn, c.selected) ||
                    showsPicture(screen->mirrorBG->verticalBtn, c.selected) ||
                    showsPicture(screen->mirrorBG->noneBtn, c.selected));
        screen->dismissMirrorAndHints();
        EXPECT_EQ(mirrorViewsOnScreen(), 0);
        // Dismissing both detaches the chooser and drops the screen's pointer to it, so code that
        // runs later cannot mistake a closed chooser for an open one.
        EXPECT_FALSE(screen->mirrorBG);
    }
}

TEST_F(EditingCloneStampTest, TypePopupIsPlacedBesideTheMarkerAndClosesOnAPickOrOutside) {
    open(pictureWithObject());
    enterCloneStamp();
    const CGRect root = screen->view()->frame();
    // The popup size depends only on the screen width: at 390 points it is 215.28 wide and 168.48
    // high.
    const CGFloat w = 0.552 * root.size.width;
    const CGFloat h = w * 18 / 23;
    const CGFloat centreY = screen->view()->center().y;
    struct Case {
        CGRect marker;
        CGFloat x, y;
    };
    // The popup is centred on the marker but kept 10 points from the sides. At a width of 390 the
    // first marker's centre, 20, would give x = -87.64, so it becomes 10; the third gives 12.36
    // and stays. A marker in the upper part gets the popup 10 points below its bottom edge, 100 +
    // 40 + 10 = 150, and one at mid-height gets it 10 points above its top.
    const std::vector<Case> cases = {
        {{{0, 100}, {40, 40}}, 10, 150},
        {{{root.size.width - 40, 100}, {40, 40}}, root.size.width - w - 10, 150},
        {{{100, centreY - 20}, {40, 40}}, 120 - w / 2, centreY - 20 - 10 - h},
    };
    // The recorded impacts are shared by the whole process, so earlier ones are cleared before
    // counting.
    UIImpactFeedbackGenerator::clearRecordedImpacts();
    for (const auto& c : cases) {
        screen->showCloneTypePicker(CloneStampModel::CloneStampType::Texture, c.marker);
        EXPECT_NEAR(screen->modelViewBg->frame().origin.x, c.x, 1e-9);
        EXPECT_NEAR(screen->modelViewBg->frame().origin.y, c.y, 1e-9);
        // The popup marks the type passed to it, here Texture, although the model is still
        // Classic. Closing it from outside must leave the model unchanged, as checked after the
        // loop.
        EXPECT_FALSE(screen->modelViewBg->selectedTextureView.lock()->isHidden());
        screen->backGroundBtn->sendActions(UIControlEventTouchUpInside);
        EXPECT_FALSE(onScreen(screen->modelViewBg));
        EXPECT_FALSE(onScreen(screen->backGroundBtn));
    }
    // Opening and closing outside gives one impact per round. Opening and then picking a type,
    // further down, also adds just one.
    EXPECT_EQ(UIImpactFeedbackGenerator::recordedImpacts().size(), cases.size());
    EXPECT_EQ(drawing()->cloneStampModel->type, CloneStampModel::CloneStampType::Classic);
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::cloneStamp);

    screen->showCloneTypePicker(CloneStampModel::CloneStampType::Classic, {{100, 100}, {40, 40}});
    screen->modelViewBg->slideBtnPressed();
    EXPECT_EQ(drawing()->cloneStampModel->type, CloneStampModel::CloneStampType::SlideBack);
    EXPECT_FALSE(onScreen(screen->modelViewBg));
    EXPECT_FALSE(onScreen(screen->labelView));
    EXPECT_EQ(UIImpactFeedbackGenerator::recordedImpacts().size(), cases.size() + 1);
}

TEST_F(EditingCloneStampTest, EveryTypeAndMirrorPaintsAndRestoreBringsThePictureBack) {
    using Choice = void (EditingViewController::*)();
    const Choice mirrors[] = {&EditingViewController::didSelectNone, &EditingViewController::didSelectHorizontal,
                              &EditingViewController::didSelectVertical, &EditingViewController::didSelectDiagonal};
    // Large enough that the texture type's 300-point box stays clear of the stroke.
    open(pictureWithObject(800, 600));
    enterCloneStamp();
    // The strip lies inside the stroke from x = 400 to 440 at y = 150, covering 404 to 436 across
    // and 148 to 152 down. The stroke's ends and soft borders are left out, so they cannot dilute
    // the mean.
    const CGRect stamped{{404, 148}, {32, 4}};
    for (ModelType type : {ModelType::classic, ModelType::slideBack, ModelType::texture}) {
        // Not indexed: this compiler's bounds check misreads an index into member pointers.
        int m = 0;
        // Every mirror is tried under every type on the same open picture, so each pass has to
        // clean up its own paint for the next one to start fairly.
        for (const Choice mirror : mirrors) {
            SCOPED_TRACE(std::to_string(static_cast<int>(type)) + " mirror " + std::to_string(m++));
            // The mirror choice also selects the clone brush again after a restore.
            ((*screen).*mirror)();
            screen->cloneTypeSelected(type);
            // Move the marker away from the stroke, then paint; restore paints the opening back.
            touches->tap(windowPoint({150, 450}));
            settle();
            // The reference picture is taken after the marker has been moved, so any difference
            // measured later comes from the strokes alone.
            auto before = drawing()->exportImageAndMask().first;
            stroke({{400, 150}, {440, 150}});
            auto painted = drawing()->exportImageAndMask().first;
            // The same limit of 3 is used in both directions: painting has to exceed it, and
            // restoring along the same path has to come back below it.
            EXPECT_GT(meanDifference(*before, *painted, stamped), 3);

            screen->cloneBarBg->restoreBtnPressed();
            stroke({{400, 150}, {440, 150}});
            auto restored = drawing()->exportImageAndMask().first;
            EXPECT_LT(meanDifference(*before, *restored, stamped), 3);
        }
    }
}

// However the chooser was closed before back, the canvas belongs to the quick tool again:
// a tap must not bring the clone stamp back.
TEST_F(EditingCloneStampTest, AChooserClosedBeforeBackStaysClosedOnACanvasTap) {
    open(pictureWithObject());
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    // The closures look up the chooser and the popup when they are called, not when the table is
    // built. This matters because each round opens its own chooser after the table exists.
    const std::vector<Case> cases = {
        {"mirror choice", [&] { screen->mirrorBG->horizontalBtnPressed(); }},
        {"mirror choice then brush",
         [&] {
             screen->mirrorBG->verticalBtnPressed();
             screen->cloneBarBg->brushBtnPressed();
         }},
        {"restore", [&] { screen->cloneBarBg->restoreBtnPressed(); }},
        {"tap outside the type popup",
         [&] {
             // Here the type popup is opened while the mirror chooser may still be up, so closing
             // the popup from outside is tested together with whatever happens to the chooser.
             screen->showCloneTypePicker(CloneStampModel::CloneStampType::Classic, {{100, 100}, {40, 40}});
             screen->backGroundBtn->sendActions(UIControlEventTouchUpInside);
         }},
        {"back with the chooser open", [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enterCloneStamp();
        // The chooser is opened in every round before the closing step, and the last row leaves it
        // open so that the back button has to deal with it.
        screen->cloneBarBg->mirrorBtnPressed();
        c.close();
        screen->cloneBarBg->backBtnPressed();
        settle();
        // The tap on the canvas is the actual trial: a leftover chooser or callback would answer
        // it by selecting the clone stamp again.
        touches->tap(windowPoint({60, 60}));
        settle();
        EXPECT_EQ(screen->currentlySelectedOperation, OperationType::quick);
        // The screen and the canvas each keep their own idea of the current tool, so both are
        // checked; a mismatch would paint with one tool while showing another.
        EXPECT_EQ(drawing()->drawingMode(), std::optional<OperationType>(OperationType::quick));
        EXPECT_FALSE(onScreen(screen->cloneBarBg));
        EXPECT_FALSE(screen->hiddenView.lock()->isHidden());
        EXPECT_EQ(mirrorViewsOnScreen(), 0);
    }
}

TEST_F(EditingCloneStampTest, AQuickStrokeAfterLeavingTheCloneStampRemoves) {
    const CGRect object{{114, 84}, {12, 12}};
    open(pictureWithObject());
    enterCloneStamp();
    screen->cloneBarBg->mirrorBtnPressed();
    // Both flips are set just before leaving, so the quick stroke runs with the clone stamp's
    // state at its furthest from the default.
    screen->mirrorBG->diagonalBtnPressed();
    screen->cloneBarBg->backBtnPressed();
    settle();

    // The stroke runs from x = 108 to 132 at y = 90, right through the 12 x 12 square centred on
    // (120, 90), with 6 points to spare at each side.
    stroke({{108, 90}, {132, 90}});
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::quick);
    EXPECT_GT(meanBrightness(*drawing()->exportImageAndMask().first, object), 120);
    // The marks are used up by the removal, so an empty mask shows that the stroke was processed
    // and not merely drawn.
    EXPECT_TRUE(screen->isMaskEmpty());
}

// Marks brought back by undo or redo while cloning are tinted on the view; a clone stroke
// copies the view into the picture, so the tint must not be there. Stamps of opacity 0 paint
// nothing: the saved picture has to be the opened one.
TEST_F(EditingCloneStampTest, MarksRestoredWhileCloningNeverReachTheSavedPicture) {
    // No review card after the save: it would hold the screen's presentation slot.
    UserDefaults::standard()->set(true, CommonConstants::alreadyAskedForRatingKey());
    const UIImageRef opened = pictureWithObject();
    open(opened);
    tap(screen->brushButton.lock());
    // Two separate strokes give two undo steps, so one undo leaves the first stroke's marks and
    // takes away the second's.
    stroke({{40, 40}, {100, 40}});
    stroke({{40, 130}, {100, 130}});
    enterCloneStamp();
    // The opacity is set after entering, because entering the clone stamp puts it back to 1.
    screen->opacityDidChange(0);
    // The marker away from the strokes.
    touches->tap(windowPoint({200, 150}));
    settle();

    struct Case {
        const char* name;
        int undos, redos;
    };
    // Undo reaches the first stroke's marks; from the base state redo brings them back.
    for (const Case& c : {Case{"undo", 1, 0}, Case{"redo", 2, 1}}) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.undos; ++i) screen->undoButtonPressed(*screen->undoButton.lock());
        for (int i = 0; i < c.redos; ++i) screen->redoButtonPressed(*screen->redoButton.lock());
        settle();
        // Without marks there would be no tint to leak and the comparison below would prove
        // nothing, so the test stops if the mask is empty.
        ASSERT_FALSE(screen->isMaskEmpty(screen->undoRedoWrapper->currentMask()));
        EXPECT_EQ(screen->currentlySelectedOperation, OperationType::cloneStamp);
        // The stroke follows the restored marks exactly, so it copies the very area of the view
        // where the tint is shown.
        stroke({{40, 40}, {100, 40}});

        // The library may already hold pictures, including the copy from the previous round, so
        // the identifiers present before saving are collected and the new asset is the one not
        // among them.
        std::set<std::string> before;
        const auto earlier = PHAsset::fetchAssets(PHAssetMediaType::image);
        for (const auto& asset : earlier.objects()) before.insert(asset->localIdentifier());
        screen->didSelectSaveAsCopy();
        settle();
        UIImageRef saved;
        const auto library = PHAsset::fetchAssets(PHAssetMediaType::image);
        for (const auto& asset : library.objects())
            if (!before.count(asset->localIdentifier())) saved = libraryPicture(*asset);
        ASSERT_TRUE(saved);
        // The rectangle covers x = 45 to 95 and y = 37 to 43, the inside of the stroke, where a
        // tint would raise the mean most clearly. The next check covers the whole picture and
        // allows one step of rounding per channel.
        EXPECT_LT(meanDifference(*opened, *saved, {{45, 37}, {50, 6}}), 1);
        EXPECT_LE(largestDifference(*opened, *saved), 1);
    }
}

TEST_F(EditingCloneStampTest, EachRoundLeavesAtMostOneMarkerOnTheCanvas) {
    open(pictureWithObject());
    // Several rounds are needed because a marker forgotten on leaving would add up and show as a
    // count of two on the next entry.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        enterCloneStamp();
        EXPECT_EQ(markersOnCanvas(), 1);
        ASSERT_TRUE(drawing()->cloneStampReferenceView);
        // The current marker has to be a child of the current canvas; the count alone would also
        // accept a stale marker there while the new one is attached elsewhere.
        EXPECT_EQ(drawing()->cloneStampReferenceView->superview().get(), drawing().get());
        screen->cloneBarBg->backBtnPressed();
        settle();
        // The marker may either stay on the canvas or be removed when the tool is left, so one and
        // none are both accepted.
        EXPECT_LE(markersOnCanvas(), 1);
    }
}

}  // namespace

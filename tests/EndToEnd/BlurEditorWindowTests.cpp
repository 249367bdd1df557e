// The background-blur editor as a new user meets it, in a window: the landing tile, the
// photo, the blurred background behind the sharp person, compare, the strength slider to
// its end, the shared refine screen, Back's dark question, and a saved copy equal to the rendered
// picture. Skipped without Xvfb.

#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurEditingVC.h"
#include "Src/Landing/ActiveVC.h"
#include "Src/Shell/PanelSliders.h"
#include "tests/EndToEnd/EditorWindowPictures.h"
#include "tests/EndToEnd/WindowSession.h"

namespace windowtest {
namespace {

// Plays a user's way through the blur editor as a list of steps against a real window. The test
// first builds the whole list and then hands it to play(); a step holds a picture name, which may
// be empty, a condition that says the screen is ready, and an action that checks the screen and
// sends the next pointer input. Since nothing is on screen while the list is built, the lambdas
// look up the editor and its views when they run. The steps depend on their order: each action
// brings about what the next condition waits for.
class BlurEditorWindowTest : public WindowSession {
protected:
    void prepareLibrary(const std::filesystem::path& library) override { writePersonPhoto(library / "person.jpg"); }
    std::string photoAccess() const override { return "authorized"; }
};

std::shared_ptr<BackgroundBlurEditingVC> editor() { return visible<BackgroundBlurEditingVC>(); }

// Gives an empty text if the slider row or its label is gone, but it needs the editor to be the
// visible screen.
std::string sliderLabel() {
    auto row = editor()->sliderWithLabel.lock();
    auto label = row ? row->sliderValue.lock() : nullptr;
    return label ? label->text() : "";
}

TEST_F(BlurEditorWindowTest, TileBlurCompareStrengthAndSavedCopy) {
    std::vector<Step> steps;
    openFromLanding(steps, static_cast<int>(ActiveVC::backgroundBlur), "01");
    const auto canvas = [] { return editor()->canvasView.lock()->drawingCanvas; };
    const auto photo = [] { return editor()->projectModel->originalImageModel->image->cgImage(); };
    steps.push_back({"02-blur-editor",
                     [canvas] {
                         // The checks run from left to right, so the canvas is not touched before
                         // the editor and its view exist. Waiting for the progress display to go
                         // as well keeps the first press from landing on it.
                         auto screen = editor();
                         return screen && viewOf(screen) && canvas() && canvas()->isInitialized && !ProgressHUD::isVisible();
                     },
                     [this, canvas, photo] {
                         auto rendered = canvas()->renderedImage()->cgImage();
                         EXPECT_EQ(rendered->width(), 1536);
                         EXPECT_EQ(rendered->height(), 2048);
                         // The textured background is smoothed out, the face stays as it was.
                         EXPECT_GT(luminanceSpread(*photo(), backgroundWindow()), 40);
                         EXPECT_LT(luminanceSpread(*rendered, backgroundWindow()), 6);
                         EXPECT_LT(meanDifference(*rendered, *photo(), personFace()), 3);
                         EXPECT_EQ(sliderLabel(), "25");
                         // Pressed but not released, because the comparison shows while the button
                         // is held; the next step lets go.
                         server_->press(onScreen(editor()->compareButton.lock()));
                     }});
    steps.push_back({"03-compare",
                     [] {
                         auto shown = editor()->canvasView.lock()->compareImageView.lock();
                         return shown && !shown->isHidden();
                     },
                     [this] {
                         auto shown = editor()->canvasView.lock()->compareImageView.lock();
                         // Compares the image objects themselves, so a copy with equal pixels
                         // would not pass.
                         EXPECT_EQ(shown->image(), editor()->projectModel->originalImageModel->image);
                         server_->release(onScreen(editor()->compareButton.lock()));
                     }, 5});
    // The strength slider dragged from its thumb past its right end.
    const auto slider = [] { return std::static_pointer_cast<UIView>(editor()->sliderWithLabel.lock()->slider.lock()); };
    steps.push_back({"",
                     [] {
                         auto shown = editor()->canvasView.lock()->compareImageView.lock();
                         return shown && shown->isHidden();
                     },
                     [this, slider] {
                         const CGRect b = slider()->bounds();
                         // The label reads 25 at this point, so the thumb is taken hold of at a
                         // quarter of the slider's width.
                         server_->press(onScreen(slider(), CGPoint{b.size.width * 0.25, b.size.height / 2}));
                     }, 3});
    // Eight moves of a tenth of the width each, from 0.35 to 1.05, so the last one is already
    // beyond the right end. The loop counter is captured by value because the actions run after
    // the loop is over.
    for (int i = 1; i <= 8; ++i)
        steps.push_back({"", [] { return true; }, [this, slider, i] {
                             const CGRect b = slider()->bounds();
                             server_->moveTo(onScreen(slider(), CGPoint{b.size.width * (0.25 + 0.1 * i), b.size.height / 2}));
                         }, 2});
    steps.push_back({"", [] { return true; }, [this, slider] {
                         const CGRect b = slider()->bounds();
                         // Let go 20 points outside the slider: the drag must still belong to it,
                         // and the value must stop at 100.
                         server_->release(onScreen(slider(), CGPoint{b.size.width + 20, b.size.height / 2}));
                     }, 2});
    // A shared cell, filled when the strength step runs and read by a later one. Capturing the
    // mask model directly would fix its value while the list is built, before there is an editor.
    auto maskBefore = std::make_shared<std::shared_ptr<ImageModel>>();
    steps.push_back({"04-strength-100", [] { return sliderLabel() == "100"; },
                     [this, maskBefore] {
                         // The label's 100 corresponds to 1.0 in the project.
                         EXPECT_FLOAT_EQ(editor()->projectModel->blurValue, 1.0f);
                         *maskBefore = editor()->projectModel->maskImageModel;
                         click(editor()->maskEditButton.lock());
                     }});
    // The shared refine screen over the photo and its mask; Done hands a mask back.
    steps.push_back({"05-refine",
                     [] {
                         auto refine = visible<EditImageBackgroundVC>();
                         return refine && viewOf(refine) && refine->doneBtnOutlet.lock();
                     },
                     [this] { click(visible<EditImageBackgroundVC>()->doneBtnOutlet.lock()); }});
    steps.push_back({"", [maskBefore] {
                         auto screen = editor();
                         // Waits for a different mask model object, not for different pixels: Done
                         // is pressed without a stroke, so the mask may look the same.
                         return screen && screen->projectModel->maskImageModel != *maskBefore;
                     },
                     [this] {
                         // The trip through the refine screen must not reset the strength set
                         // before it.
                         EXPECT_FLOAT_EQ(editor()->projectModel->blurValue, 1.0f);
                         click(editor()->backButton.lock());
                     }});
    // Back asks before the edit goes, in the dark style; Cancel keeps it.
    const auto cancel = [] {
        return findView<UIButton>(viewOf(visible<UIAlertController>()),
                                  [](UIButton& button) { return button.currentTitle() == std::string("Cancel"); });
    };
    steps.push_back({"06-discard-alert", [cancel] { return cancel() != nullptr; }, [this, cancel] {
                         auto alert = visible<UIAlertController>();
                         EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Discard edits"));
                         // Starting at white makes the check fail if the colour cannot be read:
                         // the sum would stay 3, while a dark grey of 0.2 per channel gives 0.6.
                         CGFloat red = 1, green = 1, blue = 1, alpha = 1;
                         viewOf(alert)->subviews().at(0)->backgroundColor()->getRed(red, green, blue, alpha);
                         EXPECT_LT(red + green + blue, 1.5) << "the card is drawn dark";
                         click(cancel());
                     }});
    steps.push_back({"", [] {
                         auto screen = editor();
                         // The alert has to be gone from the editor before Save is clicked, or the
                         // click could meet the alert instead.
                         return screen && viewOf(screen) && !screen->presentedViewController();
                     },
                     [this] { click(editor()->saveButtonButton.lock()); }});
    chooseSaveAsCopy(steps, "07-export-sheet");
    // The review card may already be over the editor once the copy is in the library.
    expectSavedCopy(steps, "08-saved", [] {
        // Reads the rendered picture from the editor even when it is no longer the topmost screen.
        return visibleOrBeneath<BackgroundBlurEditingVC>()->canvasView.lock()->drawingCanvas->renderedImage()->cgImage();
    });
    play(std::move(steps));
}

}  // namespace
}  // namespace windowtest

// The portrait and spiral editors as a new user meets them, in a window on a private X
// server: the landing tile, the photo library, the editor's pickers, a drag on the canvas,
// Save as Copy, and the saved picture read back from the library folder. Every click goes
// through the display server; screenshots are kept in screens/ beside the test. Skipped
// without Xvfb. The photo is one fixture function, to be swapped for a real person's photo.
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/RemoteConfigManager.h"
#include "Src/Shell/BrellumDefaults.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Extensions/ImageContext.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Landing/NewLandingCV.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Portrait/PortraitAssetCollectionView.h"
#include "Src/Portrait/PortraitAssetModel.h"
#include "Src/Portrait/PortraitCanvasPanelView.h"
#include "Src/Portrait/PortraitColorCollectionView.h"
#include "Src/Portrait/PortraitColorModel.h"
#include "Src/Portrait/PortraitEditingView.h"
#include "Src/Portrait/PortraitViewController.h"
#include "Src/Spiral/SpiralEditingView.h"
#include "Src/Spiral/SpiralModel.h"
#include "Src/Spiral/SpiralViewController.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Shell/SaveSuccessView.h"
#include "tests/EndToEnd/WindowSession.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The test's photo: a drawn head and shoulders, 3:4 upright. A real photo of a person can
// stand in here (Debian's opencv-doc carries some) once the person finder is trained.
void writePersonPhoto(const fs::path& path) {
    // Integer arithmetic fixes the layout: the face centre is (384, 426) and r is 204, so every
    // feature scales with the picture's height. The shapes are painted back to front, so a later
    // ellipse covers an earlier one. kFaceCentre repeats the 1/2 and 5/12 used here and must
    // change together with them.
    const int width = 768, height = 1024;
    // The bytes go to CGImage unconverted, so the scalars here are red, green, blue, alpha and not
    // OpenCV's customary blue first. Each has alpha 255, which keeps the photo opaque.
    cv::Mat picture(height, width, CV_8UC4, cv::Scalar(90, 120, 150, 255));
    const cv::Point centre(width / 2, height * 5 / 12);
    const int r = height / 5;
    // Angles 180 to 360 draw the upper half, as y grows downwards. The shoulders peak at 1038 -
    // 408 = 630, exactly where the face ends (426 + 204), so head and body join without a gap.
    cv::ellipse(picture, cv::Point(centre.x, centre.y + r * 3), cv::Size(r * 2, r * 2), 0, 180, 360,
                cv::Scalar(40, 60, 140, 255), cv::FILLED);
    cv::ellipse(picture, centre, cv::Size(r * 8 / 10, r), 0, 0, 360, cv::Scalar(224, 180, 150, 255), cv::FILLED, cv::LINE_AA);
    cv::ellipse(picture, cv::Point(centre.x, centre.y - r * 6 / 10), cv::Size(r * 85 / 100, r / 2), 0, 180, 360,
                cv::Scalar(60, 40, 30, 255), cv::FILLED, cv::LINE_AA);
    // The eyes sit at y = 386 and 71 pixels to either side of the centre, at x = 313 and x = 455.
    const int eyeY = centre.y - r / 5, eyeX = r * 35 / 100;
    for (int side : {-1, 1}) {
        const cv::Point eye(centre.x + side * eyeX, eyeY);
        cv::ellipse(picture, eye, cv::Size(r / 5, r / 9), 0, 0, 360, cv::Scalar(250, 250, 250, 255), cv::FILLED, cv::LINE_AA);
        cv::circle(picture, eye, r / 10, cv::Scalar(50, 30, 20, 255), cv::FILLED, cv::LINE_AA);
        cv::line(picture, eye + cv::Point(-r / 6, -r / 6), eye + cv::Point(r / 6, -r / 6), cv::Scalar(70, 50, 40, 255),
                 r / 18 + 1, cv::LINE_AA);
    }
    cv::line(picture, cv::Point(centre.x, eyeY), cv::Point(centre.x - r / 12, centre.y + r / 5), cv::Scalar(180, 130, 110, 255),
             r / 25 + 1, cv::LINE_AA);
    cv::ellipse(picture, cv::Point(centre.x, centre.y + r * 45 / 100), cv::Size(r / 4, r / 12), 0, 0, 180,
                cv::Scalar(150, 60, 60, 255), r / 15 + 1, cv::LINE_AA);
    // An empty kernel size makes OpenCV derive it from sigma, here 204 / 60 + 0.5 = 3.9 pixels,
    // which softens the drawn edges.
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), r / 60.0 + 0.5);
    // A freshly allocated Mat has no padding between its rows, so this range is exactly 768 × 1024
    // × 4 bytes, the tightly packed layout the width and height passed below describe.
    std::vector<std::uint8_t> rgba(picture.datastart, picture.dataend);
    auto jpeg = CGImageCodec::encodeJPEG(*CGImage::create(width, height, std::move(rgba)), 0.92);
    // A fatal assertion returns from the enclosing function, which must therefore return void. It
    // also keeps the null result from being dereferenced below.
    ASSERT_TRUE(jpeg);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                static_cast<std::streamsize>(jpeg->size()));
}
// Where the face's centre lies in the photo, as fractions of its width and height.
const CGPoint kFaceCentre{0.5, 5.0 / 12};

// The tests index the result by age: 0 is the fixture photo, 1 the first saved copy, 2 the second.
// Folders and dot files are left out so that they cannot shift those positions.
std::vector<fs::path> picturesOldestFirst(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') found.push_back(entry.path());
    // In the order they were written: the photo first, then the copies.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return found;
}

// Undoes premultiplied alpha so that colours compare equal whatever their opacity: a stored 100 at
// alpha 128 gives 100 * 255 / 128 = 199, and at alpha 255 the value is unchanged. Coordinates are
// pixels, not points, and are not range-checked.
std::array<int, 3> imagePixel(const UIImage& picture, int x, int y) {
    const std::uint8_t* pixel = picture.cgImage()->row(y) + x * 4;
    // At least 1, so a fully transparent pixel does not divide by zero.
    const int alpha = std::max<int>(pixel[3], 1);
    return {pixel[0] * 255 / alpha, pixel[1] * 255 / alpha, pixel[2] * 255 / alpha};
}

// Byte 3 of the four-byte pixel. The caller keeps x and y inside the picture.
int alphaAt(const UIImage& picture, int x, int y) { return picture.cgImage()->row(y)[x * 4 + 3]; }

// The alpha where it is the same around the point, else -1.
int settledAlpha(const UIImage& picture, int x, int y) {
    const int width = picture.cgImage()->width(), height = picture.cgImage()->height();
    // Nine samples, 3 pixels apart, have to agree with the one in the middle. This filters out
    // soft edges, where a resampled copy may differ from its source by more than the colour
    // tolerance.
    const int first = alphaAt(picture, x, y);
    for (int dy = -3; dy <= 3; dy += 3)
        for (int dx = -3; dx <= 3; dx += 3) {
            // At the border the neighbours are pulled back inside, so a corner pixel is compared
            // with fewer distinct neighbours instead of reading outside the picture.
            const int px = std::clamp(x + dx, 0, width - 1), py = std::clamp(y + dy, 0, height - 1);
            if (alphaAt(picture, px, py) != first) return -1;
        }
    return first;
}

::testing::AssertionResult near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance = 16) {
    // Each channel is judged alone and the limit is inclusive: with the default tolerance a
    // difference of 16 passes and 17 fails. The failure message carries both colours, so a failing
    // grid point can be understood from the log.
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance)
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") is not near (" << b[0]
                                                 << ", " << b[1] << ", " << b[2] << ")";
    return ::testing::AssertionSuccess();
}

// Both editors' tests run in one program, so this fixture clears the process-wide singletons on
// either side of a test. It also supplies the photo library and the helpers that queue the steps
// the tests have in common. Those helpers append to the step list; nothing is clicked until play()
// runs it.
class CutOutEditorWindowTest : public WindowSession {
protected:
    void SetUp() override {
        // A new process for each window test: they share the test program.
        UIApplication::resetShared();
        // The shared objects are reset before the base class sets the session up, so that the
        // session does not start on the state of the preceding test.
        UserDefaults::resetForTesting();
        RemoteConfigManager::shared().resetForTesting();
        DataManager::resetForTesting();
        CloudServices::resetForTesting();
        SKStoreReviewController::resetForTesting();
        // The base set-up can skip the test or fail fatally, neither of which stops this function
        // by itself, hence the check that follows.
        WindowSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A returning user: no onboarding.
        UserDefaults::standard()->set(1, "LAUNCH_COUNT");
        // These values are written after the resets above, which would otherwise discard them, and
        // before the test body plays its first step.
        UserDefaults::standard()->set(false, "SHOULD_SHOW_ONBOARDING");
        // The review card, answered before, stays away from the saves.
        BrellumDefaults::shared().setValue("later");
    }

    // The next window test of the program starts as a fresh install.
    void TearDown() override {
        // The session is closed first, while the application and data objects it used are still in
        // place; they are reset afterwards.
        WindowSession::TearDown();
        UIApplication::resetShared();
        DataManager::resetForTesting();
        // The stored keys are removed one by one before the shared object is reset, so
        // LAUNCH_COUNT and the other values written in SetUp do not reach the next test.
        auto defaults = UserDefaults::standard();
        for (const auto& entry : defaults->dictionaryRepresentation()) defaults->removeObject(entry.first);
        UserDefaults::resetForTesting();
    }

    // This one photo counts in each later picture total: a library with one saved copy holds 2
    // pictures.
    void prepareLibrary(const fs::path& folder) override { writePersonPhoto(folder / "person.jpg"); }
    std::string photoAccess() const override { return "authorized"; }

    // The landing tile of the feature, tapped where it shows on screen.
    void openFromLanding(std::vector<Step>& steps, int tileRow, const std::string& screenshot) {
        // The tile is looked up afresh on each call and is null until the landing screen shows it,
        // so the same lambda serves as the step's condition and as its click target. It is
        // captured by value because the steps run after this function has returned.
        const auto tile = [tileRow] {
            auto landing = visible<NewLandingViewController>();
            auto tiles = findView<NewLandingCV>(viewOf(landing));
            return tiles ? tiles->cellForItem(IndexPath{tileRow, 0}) : nullptr;
        };
        // The tap goes to the middle of the tile's width, 40 points below its top edge, and not to
        // its centre.
        steps.push_back({"01-landing", [tile] { return tile() != nullptr; },
                         [this, tile] { click(tile(), CGPoint{tile()->bounds().size.width / 2, 40}); }});
        pickFirstPicture(steps, screenshot);
    }

    // Save, then Save as Copy, then the new picture lands in the library.
    void saveCopy(std::vector<Step>& steps, std::function<std::shared_ptr<UIButton>()> saveButton,
                  const std::string& screenshot, std::size_t picturesAfter) {
        // The button is fetched again at the moment of the click. A getter that returns null while
        // the editor is covered therefore also holds this step back until the editor is free.
        steps.push_back({"", [saveButton] { return saveButton() != nullptr; }, [this, saveButton] { click(saveButton()); }});
        chooseSaveAsCopy(steps, screenshot);
        // The count is the total in the library, fixture photo included. The step has no action;
        // it holds the script until the file exists and then allows four times the usual settling.
        steps.push_back({"", [this, picturesAfter] { return picturesIn(library_) == picturesAfter; }, nullptr,
                         kSettleTurns * 4});
    }
};

// The portrait canvas point of the photo's face after the person moved by the offset.
CGPoint faceOnCanvas(const CGSize& photo, CGPoint moved) {
    // Aspect-fit into the 1000 × 1000 canvas. A 3:4 photo becomes 750 × 1000, so left is 125 and
    // top is 0, and the face lies at (500, 416.7) before the offset is added.
    const CGFloat scale = std::min(1000 / photo.width, 1000 / photo.height);
    const CGFloat left = (1000 - photo.width * scale) / 2, top = (1000 - photo.height * scale) / 2;
    return {left + kFaceCentre.x * photo.width * scale + moved.x, top + kFaceCentre.y * photo.height * scale + moved.y};
}

// Saves two copies from one editing session, the second with the gradient inverted, and compares
// both with a gradient and a frame built here. The steps hand their findings on through shared
// pointers, which are filled while play() runs and read after it.
TEST_F(CutOutEditorWindowTest, PortraitFromTileToSavedFramedCopies) {
    // Both tests have steps named 01-landing and 02-photo-library, so each keeps its screenshots
    // in a folder of its own.
    keepScreensIn("screens-portrait");
    std::vector<Step> steps;
    openFromLanding(steps, 4, "02-photo-library");
    const auto editor = [] { return visible<PortraitViewController>(); };
    const auto canvas = [editor]() -> std::shared_ptr<PortraitEditingView> {
        auto screen = editor();
        auto panel = screen && viewOf(screen) ? screen->canvasPanelView.lock() : nullptr;
        auto view = panel ? panel->editingView : nullptr;
        return view && view->isInitialized && view->gradientViewImage ? view : nullptr;
    };
    // canvas() stays null until the view is initialized and has its gradient image, so the opening
    // state is checked only once the editor is ready. Rows count from 0: the click on row 6 picks
    // the seventh swatch.
    steps.push_back({"03-portrait-editor", [canvas] { return canvas() != nullptr; },
                     [this, editor] {
                         auto colors = editor()->colorCV.lock();
                         auto frames = editor()->assetCV.lock();
                         EXPECT_EQ(colors->numberOfItems(0), 25);
                         EXPECT_TRUE(colors->portraitGradientColorModelArr[0]->isSelected);
                         EXPECT_EQ(frames->selectedIndexInAssetCV, 1);
                         EXPECT_EQ(frames->cellForItem(IndexPath{1, 0})->layer()->borderWidth(), 1.5);
                         click(colors->cellForItem(IndexPath{6, 0}));
                     }});
    // Swatch 7 chosen; frame 2 downloads from the file:// catalogue as its cell shows, then is tapped.
    const auto frames = [editor] { return editor()->assetCV.lock(); };
    // Row 2 exists only once three models are loaded, and its cell is offered only after its
    // processing has finished, so the tap cannot come before the frame is usable.
    const auto downloadedFrame = [frames]() -> std::shared_ptr<UICollectionViewCell> {
        auto picker = frames();
        if (picker->metaDataModels.size() < 3 || !picker->metaDataModels[2]->isProcessingFinished) return nullptr;
        return picker->cellForItem(IndexPath{2, 0});
    };
    steps.push_back({"04-gradient-7",
                     [editor, downloadedFrame] {
                         return editor()->colorCV.lock()->portraitGradientColorModelArr[6]->isSelected &&
                                downloadedFrame() != nullptr;
                     },
                     [this, downloadedFrame] { click(downloadedFrame()); }});
    // Filled in by the next step, before the drag: where the person started, and which file the
    // chosen frame came from. Both are needed later, the first to measure the move and the second
    // to rebuild the frame for comparison.
    auto start = std::make_shared<CGPoint>();
    auto frameAsset = std::make_shared<std::optional<URL>>();
    steps.push_back({"05-catalogue-frame",
                     [frames, canvas] { return frames()->selectedIndexInAssetCV == 2 && canvas(); },
                     [canvas, start, frames, frameAsset] {
                         *start = canvas()->humanSeperatedImageView->center();
                         *frameAsset = frames()->metaDataModels[2]->assetUrl;
                     },
                     kSettleTurns});
    // A drag on the canvas moves the person by the dragged canvas distance.
    const CGPoint dragged{60, -30};
    const auto panelCentre = [this, editor] { return onScreen(editor()->canvasPanelView.lock()); };
    drag(steps, panelCentre, dragged);
    auto moved = std::make_shared<CGPoint>();
    steps.push_back({"06-person-moved", [] { return true; },
                     [editor, canvas, start, moved, dragged] {
                         // The drag is measured on screen and the person's centre on the canvas,
                         // so the zoom converts between them. At a zoom of 0.4, for example, a
                         // drag of (60, -30) must move the centre by (150, -75), give or take 5,
                         // which is two screen points.
                         const CGFloat scale = editor()->canvasPanelView.lock()->scrollView->zoomScale();
                         const CGPoint now = canvas()->humanSeperatedImageView->center();
                         *moved = {now.x - start->x, now.y - start->y};
                         EXPECT_NEAR(moved->x, dragged.x / scale, 2 / scale);
                         EXPECT_NEAR(moved->y, dragged.y / scale, 2 / scale);
                     }});
    // Null while another screen is presented over the editor. The second save relies on this to
    // wait until the first one's sheets are gone.
    const auto saveButton = [editor] {
        auto screen = editor();
        return screen && viewOf(screen) && !screen->presentedViewController() ? screen->saveButton.lock() : nullptr;
    };
    // Two pictures: the photo and the first copy.
    saveCopy(steps, saveButton, "07-export-sheet", 2);
    // After the save card a rating may be asked for: not now. It comes within a few seconds, if at all.
    const auto notNow = [] {
        return findView<UIButton>(UIWindow::keyWindow(), [](UIButton& button) {
            const auto title = button.currentTitle();
            return title && (title->find("later") != std::string::npos || *title == "Not Now");
        });
    };
    auto waited = std::make_shared<int>(0);
    steps.push_back({"08-saved",
                     [notNow, waited] {
                         // While the success card is up the step keeps waiting and the counter
                         // stands still. Once the card is gone, either the rating button appears
                         // or the 101st check without it lets the script go on, so a missing
                         // rating request does not stall the test.
                         if (findView<SaveSuccessView>(UIWindow::keyWindow())) return false;
                         return notNow() != nullptr || ++*waited > 100;
                     },
                     [this, notNow] {
                         if (auto button = notNow()) click(button);
                     }});
    // The switch must not be tapped through a closing card, so the script waits until the rating
    // button has gone.
    steps.push_back({"", [notNow] { return notNow() == nullptr; }, nullptr});
    steps.push_back({"", [editor] { return editor() && viewOf(editor()); },
                     [this, editor] { click(editor()->portraitInvertSwitch.lock()); }});
    steps.push_back({"09-inverted", [canvas] { return canvas()->isStateInversed; }, nullptr});
    // The same button getter, now with a total of three pictures. The empty name saves using the
    // export sheet a second time without a screenshot name.
    saveCopy(steps, saveButton, "", 3);
    // Everything above only queued work. From here on the shared pointers hold what the steps
    // recorded.
    play(std::move(steps));

    // The copies: 1000 × 1000, gradient 7 inside the frame shape, white outside it in the
    // lower half (the gradient once inverted), the face where the person was moved.
    const auto saved = picturesOldestFirst(library_);
    // Fatal, because the next line indexes entries 1 and 2.
    ASSERT_EQ(saved.size(), 3u);
    const auto normal = UIImage::contentsOfFile(saved[1].string()), inverted = UIImage::contentsOfFile(saved[2].string());
    ASSERT_TRUE(normal && inverted);
    ASSERT_EQ(normal->cgImage()->width(), 1000);
    ASSERT_EQ(normal->cgImage()->height(), 1000);
    // The expected background is rendered at scale 1, so one pixel is one canvas point and the
    // loops below can use the same x and y for it and for the saved copies. Model 7 belongs to the
    // swatch in row 6.
    auto gradientLayer = PortraitColorModel(7).getGradientLayer(CGRect{{0, 0}, {1000, 1000}});
    auto gradient = drawImageInContext({1000, 1000}, 1, [&] { gradientLayer->render(UIGraphicsGetCurrentContext()); });
    auto frame = compositeInFrameRect(*loadFromFile(**frameAsset), *UIImage::named("TransparentImage"));
    auto person = HumanSeperated::shared().humanSeperatedImage;
    ASSERT_TRUE(gradient && frame && person);
    const CGSize photo = person->size();
    const CGFloat fit = std::min(1000 / photo.width, 1000 / photo.height);
    // Whether the moved person covers a canvas point.
    const auto personAt = [&](int x, int y) {
        // The inverse of faceOnCanvas: take off the margin and the move, then divide by the fit.
        // For an unmoved 768 × 1024 photo the fit is about 0.977, and canvas point (500, 417)
        // leads back to about (384, 427), the face's centre. Points off the photo count as
        // transparent.
        const CGFloat px = (x - (1000 - photo.width * fit) / 2 - moved->x) / fit;
        const CGFloat py = (y - (1000 - photo.height * fit) / 2 - moved->y) / fit;
        if (px < 0 || py < 0 || px >= photo.width || py >= photo.height) return 0;
        return alphaAt(*person, static_cast<int>(px * person->scale()), static_cast<int>(py * person->scale()));
    };
    // Counted so that the loop cannot pass without having compared anything, as it would if the
    // person or the frame filled the whole grid.
    int insideShape = 0, lowerOutside = 0;
    // A grid of 62 × 62 points, from 8 to 984 in both directions.
    for (int y = 8; y < 1000; y += 16) {
        for (int x = 8; x < 1000; x += 16) {
            // Even a faint trace of the person rules a point out, since its colour would be a
            // blend of person and background.
            if (personAt(x, y) != 0) continue;
            // Only full and zero alpha are judged; the frame's soft edge in between belongs to
            // neither case.
            const int shape = alphaAt(*frame, x, y);
            if (shape == 255) {
                ++insideShape;
                EXPECT_TRUE(near(imagePixel(*normal, x, y), imagePixel(*gradient, x, y))) << x << "," << y;
            } else if (shape == 0 && y > 520) {
                ++lowerOutside;
                EXPECT_TRUE(near(imagePixel(*normal, x, y), {255, 255, 255})) << x << "," << y;
                // The same points in the second copy must show the gradient, which proves that the
                // switch changed the saved picture and not just the screen.
                EXPECT_TRUE(near(imagePixel(*inverted, x, y), imagePixel(*gradient, x, y))) << x << "," << y;
            }
        }
    }
    EXPECT_GT(insideShape, 0);
    EXPECT_GT(lowerOutside, 0);
    // Ties the drag to the saved file: the face's colour must appear at its fitted position plus
    // the recorded move. The cut-out is sampled at the same fractions as the photo, with its scale
    // turning points into pixels.
    const CGPoint face = faceOnCanvas(photo, *moved);
    EXPECT_TRUE(near(imagePixel(*normal, static_cast<int>(face.x), static_cast<int>(face.y)),
                     imagePixel(*person, static_cast<int>(photo.width * kFaceCentre.x * person->scale()),
                                static_cast<int>(photo.height * kFaceCentre.y * person->scale())),
                     24));
}

}  // namespace

namespace {

// A set layer's picture pixel under a canvas point: aspect-fit into the canvas, moved to the
// layer's centre (the drag changes only the centre).
struct PlacedLayer {
    UIImageRef picture;
    CGSize canvas;
    // In canvas coordinates and taken after the drag; pixel() places the middle of the picture
    // here.
    CGPoint centre;
    // 255 or 0 where the picture is that opaque, in one colour, all around the point, else -1
    // (an edge, which resampling blends).
    int alpha(int x, int y) const {
        // This local hides the member of the same name: it is the sampled colour and alpha at the
        // point, while pixel() still works from the member.
        const auto centre = pixel(x, y);
        for (int dy = -3; dy <= 3; dy += 3)
            for (int dx = -3; dx <= 3; dx += 3) {
                const auto around = pixel(x + dx, y + dy);
                // A uniform alpha between 0 and 255 is returned as it is; the caller tests for
                // exactly 255 and 0, so such a point is passed over like an edge.
                if (around.second != centre.second) return -1;
                // The colour loop does not run for a transparent point, whose colour means
                // nothing. Elsewhere a neighbour may differ by up to 8 per channel.
                for (int c = 0; c < 3 && centre.second; ++c)
                    if (std::abs(around.first[c] - centre.first[c]) > 8) return -1;
            }
        return centre.second;
    }
    std::array<int, 3> colour(int x, int y) const { return pixel(x, y).first; }
    std::pair<std::array<int, 3>, int> pixel(int x, int y) const {
        const CGSize size = picture->size();
        // Worked example: a 1000 × 1000 picture on a 1536 × 2048 canvas has a fit of 1.536.
        // Centred at (768, 1024), it starts at canvas row 256, since (256 - 1024) / 1.536 + 500 =
        // 0; row 255 falls outside and reads as transparent.
        const CGFloat fit = std::min(canvas.width / size.width, canvas.height / size.height);
        const CGFloat px = (x - centre.x) / fit + size.width / 2, py = (y - centre.y) / fit + size.height / 2;
        if (px < 0 || py < 0 || px >= size.width || py >= size.height) return {{0, 0, 0}, 0};
        const int ix = static_cast<int>(px * picture->scale()), iy = static_cast<int>(py * picture->scale());
        return {imagePixel(*picture, ix, iy), alphaAt(*picture, ix, iy)};
    }
};

}  // namespace

// Checks the layer order of the saved picture, from the photo at the bottom through the back
// picture and the person to the front picture. During play() the steps record the two layers and
// the photo, and the saved copy is then compared point by point with whichever of them should be
// on top.
TEST_F(CutOutEditorWindowTest, SpiralFromTileToSavedBorderCopy) {
    keepScreensIn("screens-spiral");
    std::vector<Step> steps;
    openFromLanding(steps, 5, "02-photo-library");
    const auto editor = [] { return visible<SpiralViewController>(); };
    // Ready only when the front image view has its picture, so a non-null result lets the steps
    // read both layers.
    const auto layers = [editor]() -> std::shared_ptr<SpiralEditingView> {
        auto screen = editor();
        auto panel = screen && viewOf(screen) ? screen->canvasPanelView.lock() : nullptr;
        auto view = panel ? panel->editingView : nullptr;
        return view && view->isInitialized && view->spiralFrontImageView->image() ? view : nullptr;
    };
    // The compare button is recognised by position: it has no title and its centre lies exactly at
    // half the root view's width. Moving it or giving it a title would make this lookup fail.
    const auto compare = [editor] {
        auto root = viewOf(editor());
        const CGFloat middle = root ? root->bounds().size.width / 2 : 0;
        return findView<UIButton>(root, [middle](UIButton& button) {
            return button.center().x == middle && button.currentTitle() == std::nullopt;
        });
    };
    // The selected tab is told by its label's text colour, so a change of that yellow has to be
    // repeated here.
    const auto lit = [](const std::weak_ptr<UILabel>& label) {
        return label.lock()->textColor()->cgColor() == UIColor::make(1, 0.87, 0.2, 1)->cgColor();
    };
    // The front picture the editor opens with. Step 06 waits for the image view to hold a
    // different one as the sign that the Border set has arrived.
    auto builtInFront = std::make_shared<UIImageRef>();
    steps.push_back({"03-spiral-editor", [layers, compare] { return layers() && compare(); },
                     [this, editor, layers, compare, lit, builtInFront] {
                         EXPECT_TRUE(lit(editor()->spiralLabel));
                         EXPECT_EQ(editor()->spiralCV.lock()->selectedRow, 1);
                         *builtInFront = layers()->spiralFrontImage;
                         // Pressed without a release: the button stays held through the next step,
                         // which checks that both layers are hidden and then lets go.
                         server_->press(onScreen(compare()));
                     }});
    steps.push_back({"04-compare-held",
                     [layers] {
                         return layers()->spiralFrontImageView->isHidden() && layers()->spiralBackImageView->isHidden();
                     },
                     [this, compare] { server_->release(onScreen(compare())); }});
    // The layers must be back before the tab is tapped, which proves that releasing the button
    // restores them. The click goes to the label's superview.
    steps.push_back({"", [layers] { return !layers()->spiralFrontImageView->isHidden(); },
                     [this, editor] { click(editor()->borderLabel.lock()->superview()); }});
    // The Border tab scrolls to its group; its first set downloads as its cell shows.
    const auto firstBorder = [editor]() -> std::shared_ptr<UICollectionViewCell> {
        auto picker = editor()->spiralCV.lock();
        // The search starts at row 1 and settles on the first Border item. If that one is still
        // being processed the result is null, so the step waits for it instead of taking a later
        // one.
        for (std::size_t row = 1; row < picker->metaDataModels.size(); ++row) {
            const auto& item = picker->metaDataModels[row];
            if (item->categoryName == std::string("Border"))
                return item->isProcessingFinished ? picker->cellForItem(IndexPath{static_cast<int>(row), 0}) : nullptr;
        }
        return nullptr;
    };
    steps.push_back({"05-border-tab", [editor, lit, firstBorder] { return lit(editor()->borderLabel) && firstBorder(); },
                     [this, firstBorder] { click(firstBorder()); }});
    auto start = std::make_shared<CGPoint>();
    // The strip after the first Border set was chosen: centred, it lights its own tab.
    steps.push_back({"06-border-set",
                     [layers, builtInFront] {
                         auto view = layers();
                         return view->spiralFrontImageView->image() != *builtInFront;
                     },
                     [editor, layers, lit, start] {
                         EXPECT_TRUE(lit(editor()->borderLabel));
                         EXPECT_FALSE(lit(editor()->spiralLabel));
                         *start = layers()->spiralBackImageView->center();
                     }});
    // Down and right: the top-left corner piece comes over the head.
    const CGPoint dragged{150, 175};
    drag(steps, [this, editor] { return onScreen(editor()->canvasPanelView.lock()); }, dragged);
    // Recorded right after the drag: the back layer at index 0, the front layer at index 1, both
    // with the canvas size and the moved centre that PlacedLayer needs.
    auto placed = std::make_shared<std::vector<PlacedLayer>>();
    auto photo = std::make_shared<UIImageRef>();
    steps.push_back({"07-layers-moved", [] { return true; },
                     [editor, layers, start, dragged, placed, photo] {
                         // As in the portrait test, screen distances are divided by the zoom; at
                         // 0.4 the drag of (150, 175) would be (375, 437.5) on the canvas.
                         const CGFloat scale = editor()->canvasPanelView.lock()->scrollView->zoomScale();
                         auto view = layers();
                         const CGPoint centre = view->spiralBackImageView->center();
                         EXPECT_NEAR(centre.x - start->x, dragged.x / scale, 2 / scale);
                         EXPECT_NEAR(centre.y - start->y, dragged.y / scale, 2 / scale);
                         // Both layers must move as one, or the spiral would come apart around the
                         // person.
                         EXPECT_EQ(view->spiralFrontImageView->center(), centre);
                         *placed = {{view->spiralBackImage, view->bounds().size, centre},
                                    {view->spiralFrontImage, view->bounds().size, centre}};
                         *photo = view->currentImage;
                     }});
    saveCopy(steps, [editor] {
        auto screen = editor();
        return screen && viewOf(screen) && !screen->presentedViewController() ? screen->saveButton.lock() : nullptr;
    }, "08-export-sheet", 2);
    play(std::move(steps));

    // The copy at the photo's size: the front picture over everything, the person over the
    // back picture, the back picture over the photo, the photo elsewhere.
    const auto saved = picturesOldestFirst(library_);
    ASSERT_EQ(saved.size(), 2u);
    const auto result = UIImage::contentsOfFile(saved[1].string());
    ASSERT_TRUE(result && *photo && placed->size() == 2);
    // Twice the fixture's 768 × 1024 in each direction. The loops below rely on this size, and use
    // one x and y for the saved pixels, the cut-out's pixels and the canvas points alike.
    ASSERT_EQ(result->cgImage()->width(), 1536);
    ASSERT_EQ(result->cgImage()->height(), 2048);
    const auto person = HumanSeperated::shared().humanSeperatedImage;
    const PlacedLayer& back = (*placed)[0];
    const PlacedLayer& front = (*placed)[1];
    int frontOverPerson = 0, backOverPhoto = 0, photoAlone = 0, personAlone = 0;
    // Starting at 4 in steps of 8 gives 192 × 256 points, and the neighbours 3 pixels away stay
    // inside the picture.
    for (int y = 4; y < 2048; y += 8) {
        for (int x = 4; x < 1536; x += 8) {
            // A -1 from any of the three marks an edge. It matches none of the branches that test
            // that layer, so blended pixels are not compared.
            const int f = front.alpha(x, y), b = back.alpha(x, y), h = settledAlpha(*person, x, y);
            const auto shown = imagePixel(*result, x, y);
            if (f == 255) {
                // Only points with the person underneath are counted, because those are the ones
                // that prove the front picture is drawn over the person.
                frontOverPerson += h == 255;
                EXPECT_TRUE(near(shown, front.colour(x, y))) << "front at " << x << "," << y;
            } else if (f == 0 && h == 255) {
                // The back layer is not consulted here: the person must show whether or not the
                // back picture lies beneath.
                ++personAlone;
                EXPECT_TRUE(near(shown, imagePixel(*person, x, y))) << "person at " << x << "," << y;
            } else if (f == 0 && h == 0 && b == 255) {
                ++backOverPhoto;
                EXPECT_TRUE(near(shown, back.colour(x, y))) << "back at " << x << "," << y;
            } else if (f == 0 && h == 0 && b == 0) {
                ++photoAlone;
                EXPECT_TRUE(near(shown, imagePixel(**photo, x, y))) << "photo at " << x << "," << y;
            }
        }
    }
    // Each kind of overlap must have occurred at least once; otherwise a drag that left the layers
    // clear of the person would pass without testing their order.
    EXPECT_GT(frontOverPerson, 0);
    EXPECT_GT(personAlone, 0);
    EXPECT_GT(backOverPhoto, 0);
    EXPECT_GT(photoAlone, 0);
}

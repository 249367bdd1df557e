// The change-background editor as a user meets it, in a window: a head-and-shoulders photo in
// the library, the "Replace Background" tile, the picker, the cut-out over the first "Basic"
// background, the "Galaxy" tab and one of its pictures, a drag that moves the person, an
// erase stroke across the face on the refine screen, and a saved copy whose pixels show the
// moved person over the galaxy with the face erased. Runs on the build's bundle
// (the catalogue's backgrounds are made at build time), in a process of its own.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"
#include "Src/BackgroundErase/ChangeBackground/CustomCell.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionView.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionViewCell.h"
#include "Src/BackgroundErase/ChangeBackground/OverlayView.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"
#include "Src/BackgroundErase/EraseCanvasView.h"
#include "Src/BackgroundErase/MTKEraseView.h"
#include "Src/Landing/NewLandingCVCell.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Shell/CommonConstants.h"
#include "tests/EndToEnd/WindowSession.h"
#include "tests/Support/SamplePhotos.h"

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The photo as stored in the library (twice the sample's size); the editor gets it 2048 wide.
constexpr int kPhotoWidth = 1096, kPhotoHeight = 684;
const CGPoint kDrag{60, 40};

// The library's photo of a person (PersonPhoto names where its face is). One function, so
// another photo can take its place.
void writePersonPhoto(const fs::path& path) {
    const cv::Mat rgba = personPhotoRGBA(kPhotoWidth, kPhotoHeight);
    auto picture = CGImage::create(rgba.cols, rgba.rows, std::vector<std::uint8_t>(rgba.datastart, rgba.dataend));
    auto jpeg = CGImageCodec::encodeJPEG(*picture, 0.92);
    ASSERT_TRUE(jpeg);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
}

const std::uint8_t* pixelAt(const CGImage& image, double x, double y) {
    return image.row(static_cast<int>(y)) + static_cast<int>(x) * 4;
}

double brightness(const std::uint8_t* pixel) { return (pixel[0] + pixel[1] + pixel[2]) / 3.0; }

// Whether two pixels show the same colour, give or take the JPEG and a resampling.
bool sameColour(const std::uint8_t* a, const std::uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 90;
}

// A point of the picture given as fractions of its size.
CGPoint at(const CGImage& image, const cv::Point2d& share) {
    return {image.width() * share.x, image.height() * share.y};
}

std::shared_ptr<BackgroundEditingViewController> editor() { return visible<BackgroundEditingViewController>(); }

std::shared_ptr<NewLandingCVCell> replaceBackgroundTile() {
    return findView<NewLandingCVCell>(viewOf(visible<NewLandingViewController>()), [](NewLandingCVCell& cell) {
        return cell.viewModel && cell.viewModel->CellElement == ActiveVC::ChangeBackground;
    });
}

std::shared_ptr<LabelContentCollectionViewCell> tab(const std::string& name) {
    return findView<LabelContentCollectionViewCell>(viewOf(editor()), [name](LabelContentCollectionViewCell& cell) {
        auto label = cell.labelText.lock();
        return label && label->text() == name;
    });
}

// The first catalogue item shown in the picker, once its picture is on screen.
std::shared_ptr<CustomCell> firstCatalogueCell() {
    auto screen = editor();
    auto picker = screen ? screen->backgroundCollectionView.lock() : nullptr;
    auto item = screen ? screen->displayedItem(2) : nullptr;
    if (!picker || !item || !screen->imageModelMap.count(item)) return nullptr;
    auto cell = std::dynamic_pointer_cast<CustomCell>(picker->cellForItem(IndexPath{2, 0}));
    return cell && !cell->activityView->isAnimating() ? cell : nullptr;
}

class ChangeBackgroundWindowTest : public WindowSession {
protected:
    void prepareLibrary(const fs::path& folder) override {
        writePersonPhoto(folder / "person.jpg");
        // A returning user: the landing screen comes first.
        UserDefaults::standard()->set(1, "LAUNCH_COUNT");
        UserDefaults::standard()->set(false, CommonConstants::shouldShowOnboardingKey());
    }
};

TEST_F(ChangeBackgroundWindowTest, CutOutOverGalaxyMovedAndSaved) {
    std::vector<Step> steps;
    steps.push_back(
        {"01-landing", [] { return replaceBackgroundTile() != nullptr; }, [this] { click(replaceBackgroundTile()); }});
    pickFirstPicture(steps, "02-photo-library");
    // The cut-out over the first "Basic" background.
    steps.push_back({"03-editor-basic",
                     [] {
                         auto screen = editor();
                         return screen && viewOf(screen) && screen->currentMaskImage && tab("Galaxy");
                     },
                     [this] {
                         auto screen = editor();
                         const CGImage& cutout = *screen->overlayImage->cgImage();
                         EXPECT_EQ(cutout.width(), 2048);
                         const CGPoint crowd = at(cutout, PersonPhoto::crowdTopLeft),
                                       face = at(cutout, PersonPhoto::face);
                         EXPECT_EQ(pixelAt(cutout, crowd.x, crowd.y)[3], 0) << "transparent around the person";
                         EXPECT_EQ(pixelAt(cutout, face.x, face.y)[3], 255) << "opaque at the face";
                         auto basic = screen->displayedItem(2);
                         ASSERT_TRUE(basic);
                         EXPECT_EQ(basic->categoryName, std::optional<std::string>("Basic"));
                         EXPECT_EQ(screen->backgroundImage, screen->imageModelMap[basic]);
                         click(tab("Galaxy"));
                     }});
    steps.push_back({"04-galaxy-tab", [] { return editor()->labelName == "Galaxy" && firstCatalogueCell(); },
                     [this] { click(firstCatalogueCell()); }});
    // The galaxy behind the person; drag the person by a known distance.
    auto startCentre = std::make_shared<CGPoint>();
    const auto person = [] { return editor()->overlayView; };
    steps.push_back({"05-galaxy-background",
                     [] {
                         auto screen = editor();
                         auto item = screen->displayedItem(2);
                         return item && screen->backgroundImage == screen->imageModelMap[item];
                     },
                     [this, person, startCentre] {
                         *startCentre = person()->center();
                         server_->press(onScreen(person()));
                     }});
    for (int step = 1; step <= 10; ++step)
        steps.push_back({"", [] { return true; },
                         [this, person, startCentre, step] {
                             const CGPoint from = onScreen(person()->superview(), *startCentre);
                             server_->moveTo({from.x + kDrag.x * step / 10, from.y + kDrag.y * step / 10});
                         },
                         2});
    steps.push_back({"", [] { return true; },
                     [this, person, startCentre] {
                         const CGPoint from = onScreen(person()->superview(), *startCentre);
                         server_->release({from.x + kDrag.x, from.y + kDrag.y});
                     },
                     2});
    auto cutoutBefore = std::make_shared<UIImageRef>();
    steps.push_back({"06-person-moved", [] { return true; },
                     [this, person, startCentre, cutoutBefore] {
                         *cutoutBefore = editor()->overlayImage;
                         EXPECT_NEAR(person()->center().x - startCentre->x, kDrag.x, 1.0);
                         EXPECT_NEAR(person()->center().y - startCentre->y, kDrag.y, 1.0);
                         click(findView<UIButton>(viewOf(editor()), [](UIButton& button) {
                             return button.currentTitle() == std::string("Refine");
                         }));
                     }});
    // The refine screen: an erase stroke across the face, then Done.
    const auto refineCanvas = []() -> std::shared_ptr<MTKEraseView> {
        auto refine = visible<EditImageBackgroundVC>();
        auto container = refine && viewOf(refine) ? refine->containerView.lock() : nullptr;
        return container ? container->drawingView : nullptr;
    };
    // The brush paints above the finger by the offset the screen's slider sets.
    const auto strokePoint = [this, refineCanvas, cutoutBefore](double t) {
        auto canvas = refineCanvas();
        const CGFloat offset = canvas->offsetDistanceInPixel.value_or(0);
        const CGPoint face = at(*(*cutoutBefore)->cgImage(), PersonPhoto::face);
        return onScreen(canvas, CGPoint{face.x - 60 + 120 * t, face.y + offset});
    };
    steps.push_back({"07-refine", [refineCanvas] { return refineCanvas() != nullptr; },
                     [this, strokePoint] { server_->press(strokePoint(0)); }});
    for (int step = 1; step <= 10; ++step)
        steps.push_back(
            {"", [] { return true; }, [this, strokePoint, step] { server_->moveTo(strokePoint(step / 10.0)); }, 2});
    steps.push_back({"", [] { return true; }, [this, strokePoint] { server_->release(strokePoint(1)); }, 2});
    steps.push_back({"08-refine-stroke", [] { return true; },
                     [this] { click(visible<EditImageBackgroundVC>()->doneBtnOutlet.lock()); }});
    // Back on the editor with the refined cut-out: the face is transparent, the rest of the
    // person kept; a point of it is remembered to find the person in the saved copy.
    auto kept = std::make_shared<std::optional<CGPoint>>();
    steps.push_back({"09-refined",
                     [cutoutBefore] {
                         auto screen = editor();
                         return screen && viewOf(screen) && screen->overlayImage != *cutoutBefore;
                     },
                     [this, kept] {
                         const CGImage& cutout = *editor()->overlayImage->cgImage();
                         EXPECT_EQ(editor()->overlayView->image, editor()->overlayImage);
                         const CGPoint face = at(cutout, PersonPhoto::face);
                         EXPECT_EQ(pixelAt(cutout, face.x, face.y)[3], 0) << "the stroke erased the face";
                         const CGPoint chest = at(cutout, PersonPhoto::chest);
                         for (double y = chest.y; y < cutout.height() * 0.95 && !*kept; y += 4)
                             if (pixelAt(cutout, chest.x, y)[3] == 255) *kept = CGPoint{chest.x, y};
                         ASSERT_TRUE(kept->has_value()) << "the stroke erased the whole person";
                         click(editor()->saveButton.lock());
                     }});
    chooseSaveAsCopy(steps, "10-export-sheet");
    waitForSaveSuccess(steps, "11-save-success", 2);
    play(std::move(steps));

    // The saved picture: the size of the composition, the person's face where the drag left
    // it, the galaxy's dark sky where the person is not.
    fs::path savedFile;
    for (const auto& entry : fs::directory_iterator(library_))
        if (entry.path().filename() != "person.jpg" && entry.path().filename().string()[0] != '.')
            savedFile = entry.path();
    ASSERT_FALSE(savedFile.empty());
    auto picture = UIImage::contentsOfFile(savedFile.string());
    ASSERT_TRUE(picture);
    const CGImage& pixels = *picture->cgImage();
    ASSERT_TRUE(*cutoutBefore);
    const CGImage& before = *(*cutoutBefore)->cgImage();
    const double scale = pixels.width() / static_cast<double>(before.width());
    EXPECT_NEAR(pixels.height() / static_cast<double>(pixels.width()),
                before.height() / static_cast<double>(before.width()), 0.01);
    const auto saved = [&](CGPoint inPicture, bool moved) {
        return pixelAt(pixels, inPicture.x * scale + (moved ? kDrag.x : 0),
                       inPicture.y * scale + (moved ? kDrag.y : 0));
    };
    ASSERT_TRUE(kept->has_value());
    EXPECT_TRUE(sameColour(saved(**kept, true), pixelAt(before, (*kept)->x, (*kept)->y)))
        << "the person where the drag left it";
    const CGPoint face = at(before, PersonPhoto::face);
    EXPECT_FALSE(sameColour(saved(face, true), pixelAt(before, face.x, face.y))) << "the face erased to the galaxy";
    EXPECT_LT(brightness(saved(at(before, PersonPhoto::crowdTopLeft), false)), 90) << "the galaxy's sky behind";
    for (const char* name :
         {"01-landing", "02-photo-library", "03-editor-basic", "04-galaxy-tab", "05-galaxy-background",
          "06-person-moved", "07-refine", "08-refine-stroke", "09-refined", "10-export-sheet", "11-save-success"})
        EXPECT_TRUE(fs::exists(screens_ / (std::string(name) + ".png"))) << name;
}

}  // namespace

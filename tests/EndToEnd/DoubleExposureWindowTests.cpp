// The double-exposure editor as a new user meets it, in a window: the landing tile, the
// photo with the demo overlay, an overlay downloaded from the offline catalogue and chosen,
// a drag that moves it, the opacity slider at its middle, and a saved copy equal to the
// rendered picture in which the person is nowhere darker than in the photo. Skipped without Xvfb.

#include "Platform/UIKit/UIButton.h"
#include "Src/Shell/PanelSliders.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"
#include "Src/BlurAndDoubleExposure/OverlayCollectionViewCell.h"
#include "Src/Landing/ActiveVC.h"
#include "tests/EndToEnd/EditorWindowPictures.h"
#include "tests/EndToEnd/WindowSession.h"

#include <cmath>

namespace windowtest {
namespace {

class DoubleExposureWindowTest : public WindowSession {
protected:
    void prepareLibrary(const std::filesystem::path& library) override { writePersonPhoto(library / "person.jpg"); }
    std::string photoAccess() const override { return "authorized"; }
};

std::shared_ptr<DoubleExpoVC> editor() { return visible<DoubleExpoVC>(); }
TransformationModel& placement() { return *editor()->projectModel->overlayImageModel->transformation; }

// The catalogue row the test downloads and chooses: the first overlay drawn at build time.
constexpr int kCatalogueRow = 3;
constexpr double kDragShare = 0.25;

TEST_F(DoubleExposureWindowTest, TileDemoOverlayCatalogueOverlayDragOpacityAndSavedCopy) {
    std::vector<Step> steps;
    openFromLanding(steps, static_cast<int>(ActiveVC::doubleExposure), "01");
    const auto canvas = [] { return editor()->canvasContainerView.lock(); };
    const auto chooser = [] { return editor()->overlayCollectionView.lock(); };
    steps.push_back({"02-double-exposure",
                     [canvas] {
                         auto screen = editor();
                         return screen && viewOf(screen) && canvas()->doubleExpoMetalCanvasView &&
                                screen->view()->isUserInteractionEnabled();
                     },
                     [] {
                         EXPECT_EQ(placement().translation.width, 0);
                         EXPECT_EQ(placement().scale.width, 1);
                         EXPECT_EQ(placement().rotation, 0);
                         EXPECT_FLOAT_EQ(editor()->projectModel->overlayImageModel->opacity, 1.0f);
                     }});
    // The chooser downloads the catalogue's overlays as their cells show; the drawn one arrives,
    // shown at the cell's size, and is read whole when chosen.
    const auto catalogueItem = [chooser]() -> std::shared_ptr<DoubleExpoMetaDataModel> {
        auto strip = chooser();
        if (!strip || strip->metaDataModels.size() <= std::size_t(kCatalogueRow)) return nullptr;
        return strip->metaDataModels[kCatalogueRow];
    };
    const auto downloaded = [chooser, catalogueItem] {
        auto item = catalogueItem();
        return item && item->isProcessingFinished && chooser()->thumbnailMap.count(item);
    };
    const auto chosen = [chooser, catalogueItem]() -> std::shared_ptr<ImageModel> {
        auto item = catalogueItem();
        auto found = item ? chooser()->imageModelMap.find(item) : chooser()->imageModelMap.end();
        return found != chooser()->imageModelMap.end() ? found->second : nullptr;
    };
    steps.push_back({"03-overlay-downloaded",
                     [downloaded, chooser] { return downloaded() && chooser()->cellForItem(IndexPath(kCatalogueRow, 0)); },
                     [this, chooser] { click(chooser()->cellForItem(IndexPath(kCatalogueRow, 0))); }});
    const auto start = std::make_shared<CGPoint>();
    steps.push_back({"04-overlay-chosen",
                     [chosen] {
                         auto model = chosen();
                         return model && editor()->projectModel->overlayImageModel->image == model->image &&
                                editor()->view()->isUserInteractionEnabled();
                     },
                     [this, canvas, start] {
                         EXPECT_EQ(placement().translation.width, 0);
                         *start = onScreen(canvas());
                         server_->press(*start);
                         // A first short move starts the pan; what it carries is not applied.
                         server_->moveTo({start->x + 12, start->y});
                     }, 10});
    const auto shownWidth = [canvas] { return 1536 * canvas()->scrollView->zoomScale(); };
    for (int i = 1; i <= 10; ++i)
        steps.push_back({"", [] { return true; }, [this, start, shownWidth, i] {
                             server_->moveTo({start->x + 12 + shownWidth() * kDragShare * i / 10, start->y});
                         }, 2});
    steps.push_back({"", [] { return true; }, [this, start, shownWidth] {
                         server_->release({start->x + 12 + shownWidth() * kDragShare, start->y});
                     }, 3});
    const auto slider = [] { return std::static_pointer_cast<UIView>(editor()->uiSliderWithLabel.lock()->slider.lock()); };
    steps.push_back({"05-overlay-moved", [] { return placement().translation.width > 0; },
                     [this, slider] {
                         EXPECT_NEAR(placement().translation.width, 2 * kDragShare, 0.03);
                         EXPECT_NEAR(placement().translation.height, 0, 0.01);
                         const CGRect b = slider()->bounds();
                         server_->press(onScreen(slider(), CGPoint{b.size.width - 4, b.size.height / 2}));
                     }});
    for (int i = 1; i <= 6; ++i)
        steps.push_back({"", [] { return true; }, [this, slider, i] {
                             const CGRect b = slider()->bounds();
                             const double x = b.size.width - 4 - (b.size.width / 2 - 4) * i / 6;
                             server_->moveTo(onScreen(slider(), CGPoint{x, b.size.height / 2}));
                         }, 2});
    steps.push_back({"", [] { return true; }, [this, slider] {
                         const CGRect b = slider()->bounds();
                         server_->release(onScreen(slider(), CGPoint{b.size.width / 2, b.size.height / 2}));
                     }, 3});
    steps.push_back({"06-opacity-half", [] { return editor()->projectModel->overlayImageModel->opacity < 0.9f; },
                     [this] {
                         EXPECT_NEAR(editor()->projectModel->overlayImageModel->opacity, 0.5, 0.06);
                         click(editor()->saveButton.lock());
                     }});
    chooseSaveAsCopy(steps, "07-export-sheet");
    // The review card may already be over the editor once the copy is in the library.
    const auto saving = [] { return visibleOrBeneath<DoubleExpoVC>(); };
    const auto rendered = [saving] { return saving()->canvasContainerView.lock()->renderedImage()->cgImage(); };
    expectSavedCopy(steps, "08-saved", rendered,
                    [saving](const CGImage&, const CGImage& rendered) {
                        auto photo = saving()->projectModel->originalImageModel->image->cgImage();
                        // A screen blend only lightens: inside the face no channel is darker than the photo's.
                        const CGRect face = personFace();
                        int darker = 0;
                        for (int y = int(face.origin.y); y < int(face.origin.y + face.size.height); y += 4)
                            for (int x = int(face.origin.x); x < int(face.origin.x + face.size.width); x += 4)
                                for (int c = 0; c < 3; ++c)
                                    darker += rendered.row(y)[x * 4 + c] + 1 < photo->row(y)[x * 4 + c];
                        EXPECT_EQ(darker, 0);
                    });
    play(std::move(steps));
}

}  // namespace
}  // namespace windowtest

/*
 * Sets up a live canvas that tests can drive with synthetic touches and then inspect through its
 * exported picture and mask. SetUp hands the panel its picture, coordinate space and delegate
 * before the first layout, because that layout builds the canvas and already reports zoom and fit
 * state. Tests give positions in picture points; onScreen converts them to root points, and drag
 * sends the touches and drains the run loop before returning. What the panel reports collects in
 * RecordingScreen, and log lines collect in console. The picture helpers share one layout, four
 * bytes per pixel in the order red, green, blue, alpha.
 */
#pragma once
// A canvas panel on a plain root view with a recording screen delegate, and picture helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/CanvasPanelView.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "tests/Support/TouchSynthesis.h"

namespace canvas_test {

struct Pixel {
    int r, g, b, a;
};

// A picture whose every pixel is fill(x, y), at scale 1.
template <typename Fill>
UIImageRef makePicture(int width, int height, Fill fill) {
    // The cast comes first so that the product is computed in size_t rather than int. A 200 x 100
    // picture takes 80,000 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = fill(x, y);
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // The conversion to a byte wraps modulo 256, so a fill has to return channels from 0
            // to 255; 256 would be stored as 0.
            out[0] = std::uint8_t(p.r), out[1] = std::uint8_t(p.g), out[2] = std::uint8_t(p.b), out[3] = std::uint8_t(p.a);
        }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

inline UIImageRef solidPicture(int width, int height, Pixel pixel) {
    return makePicture(width, height, [pixel](int, int) { return pixel; });
}

inline Pixel pixelAt(const UIImageRef& image, int x, int y) {
    // There is no bounds check, so x and y must lie inside the picture. Column 150 starts 600
    // bytes into its row.
    const std::uint8_t* p = image->cgImage()->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Pixels whose red channel is above half: what a mask marks.
inline int markedCount(const UIImageRef& mask) {
    // The comparison is strict: a red value of 127 is unmarked and 128 is marked.
    int count = 0;
    const CGImage& image = *mask->cgImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.row(y)[x * 4] > 127) ++count;
    return count;
}

class RecordingScreen : public CanvasPanelViewDelegate {
public:
    std::vector<std::string> events;
    std::vector<float> zooms;
    CGRect pickerRect;
    void strokeDidEnd() override { events.push_back("strokeDidEnd"); }
    void setFitButtonActive(bool active) override { events.push_back(active ? "fit:on" : "fit:off"); }
    void zoomDidChange(float percent) override { zooms.push_back(percent); }
    void setZoomLabelVisible(bool visible) override { events.push_back(visible ? "zoomLabel:on" : "zoomLabel:off"); }
    void showCloneTypePicker(CloneStampModel::CloneStampType, const CGRect& rect) override {
        events.push_back("picker");
        pickerRect = rect;
    }
    void dismissMirrorAndHints() override { events.push_back("dismissMirrorAndHints"); }
    void dismissHints() override { events.push_back("dismissHints"); }
    int count(const std::string& event) const {
        int n = 0;
        // The whole text has to match, so counting "fit:on" does not include "fit:off".
        for (const auto& e : events) n += e == event;
        return n;
    }
};

// A 200 x 100 picture in a 400 x 600 panel: fit scale 2, brush 16.75 pixels at slider 0.5.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        Log::setObserver([this](const std::string& line) { console.push_back(line); });
        root = std::make_shared<UIView>(CGRect{0, 0, 400, 600});
        panel = std::make_shared<CanvasPanelView>(CGRect{0, 0, 400, 600});
        screen = std::make_shared<RecordingScreen>();
        panel->image = picture;
        panel->canvasPanelCoordinateSpace = root;
        panel->containerViewDelegate = screen;
        root->addSubview(panel);
        root->layoutIfNeeded();
        // Runs whatever the first layout queued, so each test starts from a settled panel.
        RunLoop::main().runUntilIdle();
    }
    // The observer captures this fixture, so it has to be removed before the fixture is destroyed;
    // a later log line would otherwise reach a dead object.
    void TearDown() override { Log::setObserver({}); }

    MTKDrawingView& canvas() { return *panel->drawingView; }
    // A picture point as a root point.
    CGPoint onScreen(CGPoint p) { return panel->drawingView->convertTo(p, root.get()); }
    void drag(CGPoint from, CGPoint to, int steps = 8) {
        TouchSynthesis(root).drag(onScreen(from), onScreen(to), steps);
        RunLoop::main().runUntilIdle();
    }
    UIImageRef exportedMask() { return canvas().exportImageAndMask().second; }
    UIImageRef exportedPicture() { return canvas().exportImageAndMask().first; }

    // The two halves differ only in red: column 99 has 200 and column 100 has 40. A clone from
    // left to right can therefore be recognised from the red channel alone.
    UIImageRef picture = makePicture(200, 100, [](int x, int) { return Pixel{x < 100 ? 200 : 40, 90, 60, 255}; });
    std::shared_ptr<UIView> root;
    std::shared_ptr<CanvasPanelView> panel;
    std::shared_ptr<RecordingScreen> screen;
    std::vector<std::string> console;
};

}  // namespace canvas_test

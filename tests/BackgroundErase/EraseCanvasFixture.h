/*
 * Gives the erase canvas tests a shared stage. open() lays out a new container in a plain root
 * view, and the gesture and export helpers then work on the drawing view which that layout built,
 * so a test opens a picture first. Both open() and drag() drain the run loop, on its manual clock,
 * before they return.
 */
#pragma once
// The erase canvas container on a plain root view, with the manual clock and the console.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Src/BackgroundErase/EraseCanvasView.h"
#include "tests/ObjectRemoval/CanvasFixture.h"
#include "tests/Support/TouchSynthesis.h"

namespace erase_test {

using canvas_test::makePicture;
using canvas_test::Pixel;
using canvas_test::pixelAt;
using canvas_test::solidPicture;

// A missing picture never matches, not even another missing one. The sizes are compared before the
// bytes, so pictures of different dimensions are never read side by side.
inline bool samePixels(const UIImageRef& a, const UIImageRef& b) {
    if (!a || !b) return false;
    const CGImage& x = *a->cgImage();
    const CGImage& y = *b->cgImage();
    if (x.width() != y.width() || x.height() != y.height()) return false;
    return std::equal(x.data(), x.data() + x.bytesPerRow() * x.height(), y.data());
}

class EraseCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        Log::setObserver([this](const std::string& line) { console.push_back(line); });
    }
    // The observer captures this fixture, so it must be gone before the fixture is.
    void TearDown() override { Log::setObserver({}); }

    // Builds the container of the size over the picture (and mask, and preview).
    void open(const UIImageRef& image, CGSize area = {400, 600}, const UIImageRef& mask = nullptr,
              const UIImageRef& preview = nullptr) {
        root = std::make_shared<UIView>(CGRect{{0, 0}, area});
        container = std::make_shared<EraseCanvasView>(CGRect{{0, 0}, area});
        // Set before the layout, because the container builds its canvas once, at the first layout
        // with a picture and an area.
        container->image = image;
        container->maskImage = mask;
        container->previewImage = preview;
        root->addSubview(container);
        root->layoutIfNeeded();
        RunLoop::main().runUntilIdle();
    }
    // Needs a built canvas: after open(nullptr) there is no drawing view.
    MTKEraseView& view() { return *container->drawingView; }
    CGPoint onScreen(CGPoint p) { return container->drawingView->convertTo(p, root.get()); }
    void drag(CGPoint from, CGPoint to, int steps = 8) {
        TouchSynthesis(root).drag(onScreen(from), onScreen(to), steps);
        RunLoop::main().runUntilIdle();
    }
    UIImageRef exportedMask() { return view().exportImageAndMask().second; }
    UIImageRef exportedCutout() { return view().exportImageAndMask().first; }

    std::shared_ptr<UIView> root;
    std::shared_ptr<EraseCanvasView> container;
    std::vector<std::string> console;
};

}  // namespace erase_test

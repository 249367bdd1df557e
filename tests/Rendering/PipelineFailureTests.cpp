// Drawers whose shader functions are missing: each runs in a fresh process (the pipelines are
// class-wide and built once), removes the function and checks what the drawer does then.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "RenderingTestSupport.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/ImageInverter.h"
#include "Src/Rendering/InpaintingBlendDrawer.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/MaskedMetalDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"

using namespace rendertest;

namespace {

std::vector<std::string>& consoleLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Must run before the first drawer is made, because the error line is logged when the pipeline is
// created and an observer set later would miss it.
void listen() {
    Log::setObserver([](const std::string& line) { consoleLines().push_back(line); });
}

// Searching backwards from position 0 can match only at the start of the line, so text further in
// is not counted.
int pipelineErrors() {
    int count = 0;
    for (const auto& line : consoleLines())
        if (line.rfind("Pipeline State Creation Error: ", 0) == 0) ++count;
    return count;
}

// Runs the check in a re-executed child process and exits with its result.
#define EXPECT_IN_FRESH_PROCESS(check)                                    \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                       \
    EXPECT_EXIT({ std::exit((check) ? 0 : 1); }, ::testing::ExitedWithCode(0), "")

struct CountingDrawable : MTLDrawable {
    int presented = 0;
    void present() override { ++presented; }
};

// The function is removed before the first BasicDrawer exists, since a pipeline already built
// would not notice. Two drawers are used to show that the failed creation is neither repeated nor
// reported again. The target was cleared to blue and must still be blue, not the red of the
// source, and the drawable must not be presented.
bool basicDrawerDrawsNothing() {
    listen();
    MTLShaderRegistry::unregister("basicDrawerFragment");
    auto target = RenderingResources::makeEmptyTexture(4, 4);
    clear(target, {0, 0, 1, 1});
    auto drawable = std::make_shared<CountingDrawable>();
    BasicDrawer().draw(solidTexture(4, 4, {255, 0, 0, 255}), target, drawable);
    BasicDrawer().draw(solidTexture(4, 4, {255, 0, 0, 255}), target, drawable);
    return pipelineErrors() == 1 && drawable->presented == 0 && pixel(*target, 2, 2) == RGBA{0, 0, 255, 255};
}

// Each operation must answer null instead of crashing or handing back the unchanged picture.
bool pictureOperationsReturnNothing() {
    listen();
    MTLShaderRegistry::unregister("InpaintingBlendDrawer");
    MTLShaderRegistry::unregister("imageInverter");
    MTLShaderRegistry::unregister("maskedMetalDrawerFragment");
    auto picture = solidImage(8, 8, {10, 20, 30, 255});
    const bool absent = InpaintingBlendDrawer().blend(picture, picture, picture) == nullptr &&
                        ImageInverter().invert(picture) == nullptr &&
                        MaskedMetalDrawer().maskedImage(picture, picture) == nullptr;
    // A missing kernel is silent; the missing fragment is reported once.
    return absent && pipelineErrors() == 1;
}

// Merging an all-white texture would turn the mask white, so black at (5, 5) shows that the merge
// did nothing. That point also lies outside the stamp of size 16 around (32, 32). White at the
// stamp's centre then shows that the brush does not depend on the missing merge function.
bool lassoMergeUnavailableButBrushWorks() {
    MTLShaderRegistry::unregister("mergeFragment");
    MaskDrawer drawer(false, 64, 64);
    drawer.mergeMask(solidTexture(64, 64, {255, 255, 255, 255}));
    auto afterMerge = toUIImage(drawer.getMaskTexture());
    drawer.beginStroke();
    drawer.drawBrushStamp(OperationType::draw, 32, 32, 16);
    drawer.endStroke();
    auto afterStroke = toUIImage(drawer.getMaskTexture());
    return pixel(*afterMerge, 5, 5) == RGBA{0, 0, 0, 255} && pixel(*afterStroke, 32, 32) == RGBA{255, 255, 255, 255};
}

}  // namespace

// Only the child's exit code comes back, so a failure here does not tell which condition of the
// check was false.
TEST(PipelineFailure, BasicDrawerPrintsOnceAndNeverDraws) { EXPECT_IN_FRESH_PROCESS(basicDrawerDrawsNothing()); }

TEST(PipelineFailure, PictureOperationsReturnAbsent) { EXPECT_IN_FRESH_PROCESS(pictureOperationsReturnNothing()); }

TEST(PipelineFailure, MaskMergeUnavailable) { EXPECT_IN_FRESH_PROCESS(lassoMergeUnavailableButBrushWorks()); }

#pragma once
// A fixture for the host's frame tests: the manual clock, the phone's screen, a renderer, and a
// comparison of what it drew with a full redraw of the same tree.

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class HostFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        UIScreen::main()->reset();
    }
    void TearDown() override { RunLoop::main().runUntilIdle(); }

    // The pixels inside `areas` (the whole screen when none) that differ from a full redraw.
    int differingFromFullRedraw(const std::shared_ptr<UIWindow>& window, std::vector<CGRect> areas = {}) {
        HostRenderer fresh(renderer.width(), renderer.height(), 1.0);
        EXPECT_TRUE(fresh.render(window));
        if (areas.empty()) areas = {CGRect(0, 0, renderer.width(), renderer.height())};
        int differing = 0;
        for (const CGRect& area : areas)
            for (int y = int(area.minY()); y < int(area.maxY()); ++y)
                for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
                    const std::size_t at = y * renderer.bytesPerRow() + x * 4;
                    if (std::memcmp(renderer.pixels() + at, fresh.pixels() + at, 4) != 0) ++differing;
                }
        return differing;
    }

    HostRenderer renderer{390, 844, 1.0};
};

// Long use under the sanitizers with the leak check on: the editor opened twenty times on a
// 2048-pixel photo, ten removals and the undo history walked both ways each time.
#include "tests/Support/EditorSoak.h"

#include <gtest/gtest.h>

TEST(SoakTest, TwentyOpeningsWithRemovalsAndUndoWalksLeaveNothingBehind) {
    EditorSoak soak;
    const auto picture = EditorSoak::picture(2048, 1536);
    for (int opening = 0; opening < 20; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening + 1));
        soak.open(picture);
        for (int removal = 0; removal < 10; ++removal) EXPECT_TRUE(soak.removeObject(removal)) << "removal " << removal;
        EXPECT_EQ(soak.walkHistory(), 10);
        soak.close();
    }
}

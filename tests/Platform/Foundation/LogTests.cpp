/*
 * Checks that an observer receives printed lines until it is cleared, and that a fatal error ends
 * the process with its message.
 */
#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Log, ObserverHearsEveryLineUntilRemoved) {
    std::vector<std::string> heard;
    Log::setObserver([&](const std::string& line) { heard.push_back(line); });
    Log::print("Event: Downloader:: init");
    // Needed before the test returns, since the observer refers to the local vector.
    Log::setObserver(nullptr);
    Log::print("not heard");
    EXPECT_EQ(heard, std::vector<std::string>{"Event: Downloader:: init"});
}

TEST(LogDeathTest, FatalErrorStopsWithTheMessage) {
    EXPECT_DEATH(fatalError("missing resource \"brush\""), "missing resource \"brush\"");
}

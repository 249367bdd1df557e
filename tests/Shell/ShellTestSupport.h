#pragma once
// A clean application for each shell test: new application object and defaults, services
// reset, the launch hold and the record-only stand-ins cleared.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class UIApplication;
class UINavigationController;
class UIViewController;
class UIWindowScene;
class UIWindow;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new process's start: defaults read from disk again, services and application made anew.
    void startNewProcess();
    // What the launch sets up before the first scene connects.
    void configureServices();
    // A key window whose root is a navigation controller over the screen.
    std::shared_ptr<UINavigationController> showInKeyWindow(const std::shared_ptr<UIViewController>& screen);
    // Console lines printed since SetUp.
    std::vector<std::string> lines;
    std::vector<double> holds;

private:
    std::shared_ptr<UIWindow> window_;
};

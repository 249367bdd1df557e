/*
 * Gives controller tests a visible window and one ordered record of life-cycle calls. Each
 * RecordingController appends its name and the call to a CallLog held by shared pointer, so calls
 * of several controllers can be compared as a single sequence. A test makes its controllers
 * through the fixture, which hands them its own log, puts one on screen with showRoot, acts, and
 * then reads what happened with takeLog. Both of these empty the log, so each check sees just the
 * calls since the one before.
 */
#pragma once
// Controllers that write their life-cycle calls into one shared log, and a fixture with a
// visible key window on the manual clock.

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using CallLog = std::vector<std::string>;

class RecordingController : public UIViewController {
public:
    RecordingController(std::string name, std::shared_ptr<CallLog> log) : name_(std::move(name)), log_(std::move(log)) {}

    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    // A null parent gets an entry of its own, so a removal can be told from an insertion:
    // controller "a" logs "a.didMoveToNoParent".
    void didMoveToParent(const std::shared_ptr<UIViewController>& parent) override {
        note(parent ? "didMoveToParent" : "didMoveToNoParent");
    }
    void note(const std::string& call) { log_->push_back(name_ + "." + call); }

private:
    std::string name_;
    std::shared_ptr<CallLog> log_;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        // Application, screen and device are shared by the whole process, so they are set before
        // the window takes its size from the screen.
        UIApplication::resetShared();
        UIScreen::main()->reset();
        UIDevice::current()->setOrientation(UIDeviceOrientation::portrait);
        window = std::make_shared<UIWindow>(UIScreen::main()->bounds());
    }
    // Runs what the test left queued, so that it does not run during the next test on the same
    // main loop.
    void TearDown() override { RunLoop::main().runUntilIdle(); }

    std::shared_ptr<RecordingController> controller(const std::string& name) {
        return std::make_shared<RecordingController>(name, log);
    }
    // Shows the controller as the window's root and forgets the calls that made it appear.
    void showRoot(const std::shared_ptr<UIViewController>& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log->clear();
    }
    CallLog takeLog() {
        // Copies and then clears the vector in place, because controllers already made keep
        // pointing at it.
        CallLog calls = *log;
        log->clear();
        return calls;
    }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<UIWindow> window;
};

#pragma once
// Onboarding tests: a fresh application whose key window shows the onboarding screen at the
// root of a hidden-bar navigation controller, laid out, with its first page playing.

#include <gtest/gtest.h>

#include <memory>

#include "Src/Landing/OnboardingCollectionViewCell.h"
#include "Src/Landing/OnboardingViewController.h"

class UINavigationController;
class UIWindow;

class OnboardingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs what is due, then lets the clock move on by that much.
    static void settle(double seconds = 0);

    std::shared_ptr<OnboardingCollectionView> pages() const { return onboarding->onboardCV.lock(); }
    std::shared_ptr<OnboardingCollectionViewCell> page(int row) const;
    // Rows whose page video plays now.
    std::vector<int> playingRows() const;
    void press(const std::weak_ptr<UIButton>& button) const;

    std::shared_ptr<OnboardingViewController> onboarding;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

#pragma once
// A small scene for the host tests: a white screen with a red square that turns green when
// tapped, in a visible key window.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITapGestureRecognizer.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

#include <memory>

struct HostTestScene {
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::main()->bounds());
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UIView> square = std::make_shared<UIView>(CGRect{95, 322, 200, 200});
    int taps = 0;

    static constexpr CGPoint kSquareCentre{195, 422};

    HostTestScene() {
        window->setRootViewController(root);
        root->view()->setBackgroundColor(UIColor::white());
        square->setBackgroundColor(UIColor::red());
        root->view()->addSubview(square);
        window->makeKeyAndVisible();
        square->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer&) {
            ++taps;
            square->setBackgroundColor(UIColor::green());
        }));
    }
};

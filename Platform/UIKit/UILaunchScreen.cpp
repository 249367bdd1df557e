/*
 * Builds the launch window from the bundle's launch entry and keeps the callback the host
 * registers. makeWindow looks up a colour name and a picture name, falls back to black or to no
 * picture when one is missing or cannot be resolved, and returns the window already visible.
 */
#include "Platform/UIKit/UILaunchScreen.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// A missing entry, a missing key and a value that is not a string all give an empty string, so
// callers test one case.
std::string launchEntry(const std::string& key) {
    const PropertyList::Value* entry = Bundle::main().objectForInfoDictionaryKey("UILaunchScreen");
    const PropertyList::Value* value = entry ? entry->find(key) : nullptr;
    const std::string* text = value ? value->string() : nullptr;
    return text ? *text : std::string();
}

// A static inside the function is built on first use, so the slot is ready even for a call made
// while other statics are still being set up.
std::function<void()>& presenterSlot() {
    static std::function<void()> presenter;
    return presenter;
}

}  // namespace

std::shared_ptr<UIWindow> UILaunchScreen::makeWindow() {
    const CGRect screen = UIScreen::main()->bounds();
    auto view = std::make_shared<UIView>(screen);
    const std::string colorName = launchEntry("UIColorName");
    UIColorRef background = colorName.empty() ? nullptr : UIColor::named(colorName);
    view->setBackgroundColor(background ? background : UIColor::black());
    const std::string imageName = launchEntry("UIImageName");
    if (UIImageRef picture = imageName.empty() ? nullptr : UIImage::named(imageName)) {
        auto imageView = std::make_shared<UIImageView>(picture);
        const CGSize size = picture->size();
        // A 100 × 50 picture on a 400 × 800 screen lands at (150, 375), unscaled.
        imageView->setFrame({screen.midX() - size.width / 2, screen.midY() - size.height / 2, size.width, size.height});
        view->addSubview(imageView);
    }
    auto controller = std::make_shared<UIViewController>();
    controller->setView(view);
    auto window = std::make_shared<UIWindow>(screen);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    return window;
}

void UILaunchScreen::setPresenter(std::function<void()> presenter) { presenterSlot() = std::move(presenter); }

const std::function<void()>& UILaunchScreen::presenter() { return presenterSlot(); }

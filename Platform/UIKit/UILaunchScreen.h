#pragma once
// The launch screen the platform shows from the moment the program starts until the
// application's first window is on screen: the bundle's "UILaunchScreen" entry names a
// background colour ("UIColorName") and a picture shown at its size in the middle
// ("UIImageName"); without them the screen is plain black.

#include <functional>
#include <memory>

class UIWindow;

namespace UILaunchScreen {

// A visible window outside any scene showing the launch screen.
std::shared_ptr<UIWindow> makeWindow();

// What the host runs before the application's launch code (it opens its window and shows
// the launch screen at once); empty when no host is linked.
void setPresenter(std::function<void()> presenter);
const std::function<void()>& presenter();

}  // namespace UILaunchScreen

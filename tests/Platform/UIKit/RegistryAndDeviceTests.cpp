/*
 * Checks lookup by name for storyboards and nibs, then how the screen, device and windows derive
 * their size, traits and safe area. The scene and the nib are registered while static objects are
 * initialised, so the tests can find them by string as soon as they run. The nib builder receives
 * the owner and fills in its outlet and view, which is how a controller's first view() call
 * produces a connected card. The screen and device are shared by the whole process, so tests that
 * depend on the portrait size reset the screen first.
 */
#include "ControllerTestSupport.h"

#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UITraitCollection.h"
#include "Platform/UIKit/UIView.h"

namespace {

class ProgressScreen : public UIViewController {
public:
    bool awoke = false;
    void awakeFromNib() override { awoke = true; }
};
UISTORYBOARD_SCENE("TestEditing", "ProgressScreen", ProgressScreen);

class CardView : public UIView {
public:
    using UIView::UIView;
    bool awoke = false;
    void awakeFromNib() override { awoke = true; }
};

class CardController : public UIViewController {
public:
    CardController() : UIViewController(std::string("TestCard")) {}
    std::weak_ptr<CardView> card;
};

// The nib connects the owner's outlet and its view, as a nib file would.
const bool cardNib = (UINib::registerNib("TestCard", [](UIResponder* owner) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 390, 844});
    auto card = std::make_shared<CardView>(CGRect{20, 300, 350, 200});
    root->addSubview(card);
    // The cast also fails for a null owner, so the nib can be loaded without a controller: the
    // outlet is skipped and root is still returned.
    if (auto controller = dynamic_cast<CardController*>(owner)) {
        // The outlet is weak, so the card lives on after this function only because root holds it
        // as a subview.
        controller->card = card;
        controller->setView(root);
    }
    return std::vector<std::shared_ptr<UIView>>{root};
}), true);

TEST(Storyboard, ScenesAreMadeByTheirFactoriesAndWoken) {
    auto storyboard = UIStoryboard::make("TestEditing");
    auto screen = storyboard->instantiateViewController<ProgressScreen>("ProgressScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->awoke);
    EXPECT_EQ(screen->storyboard(), storyboard);
    // The first screen is still held here, so its address cannot be reused and a different pointer
    // does mean a different object.
    EXPECT_NE(storyboard->instantiateViewController("ProgressScreen"), screen) << "a new screen every time";
}

TEST(Storyboard, MissingStoryboardsScenesAndWrongClassesStop) {
    // A death test runs its statement in a child process and matches the text against stderr, so a
    // stop does not end the test run.
    EXPECT_DEATH(UIStoryboard::make("Nowhere"), "Could not find a storyboard named 'Nowhere'");
    EXPECT_DEATH(UIStoryboard::make("TestEditing")->instantiateViewController("Missing"), "identifier 'Missing'");
    // The scene exists and is made, but as a ProgressScreen, so it is the requested class that
    // fails.
    EXPECT_DEATH(UIStoryboard::make("TestEditing")->instantiateViewController<CardController>("ProgressScreen"),
                 "not of the expected class");
}

TEST(Nib, AControllersViewComesFromItsNibWithOutletsConnected) {
    auto controller = std::make_shared<CardController>();
    // Must come before view(), because that call is what loads the nib.
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    auto card = controller->card.lock();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->superview(), view);
    EXPECT_TRUE(card->awoke);
    // With no owner, the first view is root itself, and its one subview is the card.
    EXPECT_EQ(loadFirstViewFromNib<UIView>("TestCard", nullptr)->subviews().size(), 1u);
    EXPECT_DEATH(UINib::make("NoNib"), "NoNib");
}

TEST(ScreenAndDevice, OrientationTurnsTheScreenAndTheTraits) {
    UIScreen::main()->reset();
    auto device = UIDevice::current();
    struct Case {
        UIDeviceOrientation orientation;
        CGSize size;
        UIUserInterfaceSizeClass vertical;
        UIInterfaceOrientation interface;
    };
    // Turning the device left turns the interface right, and the reverse. Landscape leaves 390
    // points of height, hence the compact vertical class, while the horizontal class is compact in
    // all three cases.
    const Case cases[] = {
        {UIDeviceOrientation::portrait, {390, 844}, UIUserInterfaceSizeClass::regular, UIInterfaceOrientation::portrait},
        {UIDeviceOrientation::landscapeLeft, {844, 390}, UIUserInterfaceSizeClass::compact, UIInterfaceOrientation::landscapeRight},
        {UIDeviceOrientation::landscapeRight, {844, 390}, UIUserInterfaceSizeClass::compact, UIInterfaceOrientation::landscapeLeft},
    };
    // One scene serves all cases, so its orientation has to follow the device after creation.
    auto scene = std::make_shared<UIWindowScene>(std::make_shared<UISceneSession>(UIWindowSceneSessionRoleApplication, "s"));
    for (const auto& c : cases) {
        device->setOrientation(c.orientation);
        EXPECT_EQ(UIScreen::main()->bounds().size, c.size);
        auto window = UIWindow::make(scene);
        EXPECT_EQ(window->traitCollection().verticalSizeClass, c.vertical);
        EXPECT_EQ(window->traitCollection().horizontalSizeClass, UIUserInterfaceSizeClass::compact);
        EXPECT_EQ(scene->interfaceOrientation(), c.interface);
    }
    // The device is shared, so it is turned back to portrait for whatever runs next.
    device->setOrientation(UIDeviceOrientation::portrait);
    EXPECT_EQ(UIScreen::main()->scale(), 3);
    EXPECT_EQ(device->model(), "iPhone");
    EXPECT_EQ(device->userInterfaceIdiom(), UIUserInterfaceIdiom::phone);
    EXPECT_EQ(device->systemVersion(), ProcessInfo::processInfo().operatingSystemVersionString());
}

TEST(ScreenAndDevice, WindowSafeAreaFollowsTheShapeUnlessSet) {
    UIScreen::main()->reset();
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 390, 844});
    EXPECT_EQ(window->safeAreaInsets().top, 47);
    // Wider than tall now, so the 47-point inset moves from the top to the left.
    window->setFrame(CGRect{0, 0, 844, 390});
    EXPECT_EQ(window->safeAreaInsets().left, 47);
    window->setSafeAreaInsets(UIEdgeInsets{20, 0, 0, 0});
    EXPECT_EQ(window->safeAreaInsets().top, 20);
}

TEST(ScreenAndDevice, OverrideStyleReachesChildControllers) {
    auto parent = std::make_shared<UIViewController>();
    auto child = std::make_shared<UIViewController>();
    parent->addChild(child);
    EXPECT_EQ(child->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::light);
    // Set after the child was added and read: the child's traits must be worked out again from its
    // parent, not kept from the first read.
    parent->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    EXPECT_EQ(child->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::dark);
}

}  // namespace

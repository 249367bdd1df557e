/*
 * Lays out the prompt card in code, registers it as a nib and drives its two buttons. The static
 * make fills in the texts and ties the card to a transitioning delegate; loading the view then
 * builds the nib tree, connects the outlets and lets setupViews copy the texts into them. The
 * first button stores a value, opens the review page and dismisses; the second only dismisses. The
 * outlets are weak, so the view tree alone keeps the subviews alive.
 */
#include "Src/Shell/OverlayViewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UIScreen.h"
#include "Src/Shell/BrellumDefaults.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/PresentationManager.h"

namespace {

// Serves as the nib's registered name, the name the constructor loads by, and the owner named in
// outlet failures; the first two must stay equal.
constexpr const char* kOwner = "OverlayViewController";
// The application's page in the store; only the query is fixed by the store.
constexpr const char* kWriteReviewAddress = "https://apps.apple.com/app/id0000000000?action=write-review";

// Zero lines means no limit, so long texts wrap; the frame's height still bounds what is seen.
std::shared_ptr<UILabel> makeLabel(const CGRect& frame, CGFloat size, bool bold) {
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(bold ? UIFont::boldSystemFont(size) : UIFont::systemFont(size));
    label->setTextColor(UIColor::white());
    label->setTextAlignment(NSTextAlignment::center);
    label->numberOfLines = 0;
    return label;
}

std::shared_ptr<UIButton> makeButton(const CGRect& frame, const UIColorRef& background) {
    auto button = std::make_shared<UIButton>(frame);
    button->setBackgroundColor(background);
    button->setTitleColor(UIColor::white(), UIControlStateNormal);
    return button;
}

// The card in the middle of a full-screen root: picture, title, description, two buttons.
std::vector<std::shared_ptr<UIView>> makeCard(UIResponder* owner) {
    const CGRect screen = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(screen);
    const CGFloat width = 300;
    // Half of the height 340 is 170, which centres the card: on a 390 by 844 screen its origin is
    // (45, 252).
    auto card = std::make_shared<UIView>(CGRect{{(screen.size.width - width) / 2, screen.size.height / 2 - 170},
                                               {width, 340}});
    card->setBackgroundColor(UIColor::make(0.11, 0.11, 0.12, 1));
    card->autoresizingMask = static_cast<UIViewAutoresizing>(
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    auto picture = std::make_shared<UIImageView>(CGRect{{width / 2 - 32, 20}, {64, 64}});
    picture->setImage(UIImage::named("ReviewStar"));
    picture->setContentMode(UIViewContentMode::scaleAspectFit);
    auto header = makeLabel({{16, 96}, {width - 32, 28}}, 20, true);
    auto details = makeLabel({{16, 128}, {width - 32, 90}}, 15, false);
    // The buttons span y 228 to 272 and 280 to 320, which leaves 20 points below them in the
    // 340-point card. A change to one height means moving what lies under it.
    auto okay = makeButton({{20, 228}, {width - 40, 44}}, UIColor::named("BaseAccentColor"));
    auto cancel = makeButton({{20, 280}, {width - 40, 40}}, UIColor::clear());
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{picture, header, details, okay, cancel})
        card->addSubview(view);
    root->addSubview(card);
    // With another kind of owner, or none, the tree is still built but no outlet is connected.
    if (auto controller = dynamic_cast<OverlayViewController*>(owner)) {
        controller->stackContainerView = card;
        controller->topImageView = picture;
        controller->headerLabel = header;
        controller->detailsLabel = details;
        controller->okayButton = okay;
        controller->cancelButton = cancel;
    }
    return {root};
}

const bool registered = (UINib::registerNib(kOwner, makeCard), true);

}  // namespace

OverlayViewController::OverlayViewController() : UIViewController(std::string(kOwner)) {}

// The direction is written into the manager itself, so cards that share a manager share the last
// direction set. The manager must outlive the presentation, and the caller has to hold it. The
// texts are set before the view loads, because setupViews reads them only then; changing the
// strings later does not change the labels.
std::shared_ptr<OverlayViewController> OverlayViewController::make(const std::shared_ptr<PresentationManager>& manager,
                                                                   PresentationDirection direction,
                                                                   std::string headerTitle, std::string descriptionText,
                                                                   std::string okayTitle, std::string cancelTitle) {
    auto card = std::make_shared<OverlayViewController>();
    card->setModalPresentationStyle(UIModalPresentationStyle::custom);
    manager->direction = direction;
    card->setTransitioningDelegate(manager);
    card->headerTitle = std::move(headerTitle);
    card->descriptionText = std::move(descriptionText);
    card->okayTitle = std::move(okayTitle);
    card->cancelTitle = std::move(cancelTitle);
    return card;
}

void OverlayViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setupViews();
}

// Needs the outlets connected, so it runs from viewDidLoad. The picture is not checked here, as
// nothing is set on it.
void OverlayViewController::setupViews() {
    auto root = view();
    // Black at half opacity. Over the presentation controller's own half-opaque dimming view, 0.5
    // × 0.5 = 0.25 of the light behind remains.
    root->setBackgroundColor(UIColor::white(0, 0.5));
    root->setAlpha(1);

    auto card = requireOutlet(stackContainerView, kOwner, "stackContainerView")->layer();
    card->setCornerRadius(15);
    // Clips the subviews to the rounded corners as well, not just the card's background.
    card->setMasksToBounds(true);
    card->setBorderColor(UIColor::white()->cgColor());
    card->setBorderWidth(2);

    auto okay = requireOutlet(okayButton, kOwner, "okayButton");
    auto cancel = requireOutlet(cancelButton, kOwner, "cancelButton");
    okay->layer()->setCornerRadius(5);
    okay->layer()->setMasksToBounds(true);

    requireOutlet(headerLabel, kOwner, "headerLabel")->setText(headerTitle);
    requireOutlet(detailsLabel, kOwner, "detailsLabel")->setText(descriptionText);
    okay->setTitle(okayTitle, UIControlStateNormal);
    cancel->setTitle(cancelTitle, UIControlStateNormal);

    // The controller owns the view tree that holds the buttons, so their closures take it weakly
    // to avoid a cycle.
    std::weak_ptr<OverlayViewController> weak = std::static_pointer_cast<OverlayViewController>(shared_from_this());
    okay->addTarget([weak](UIControl&) { if (auto self = weak.lock()) self->okayPressed(); },
                    UIControlEventTouchUpInside);
    cancel->addTarget([weak](UIControl&) { if (auto self = weak.lock()) self->cancelPressed(); },
                      UIControlEventTouchUpInside);
}

// The address is a constant, so a failed parse is a programming error and stops the program rather
// than being reported to the caller.
URL OverlayViewController::writeReviewURL() {
    auto url = URL::string(kWriteReviewAddress);
    if (!url) fatalError("Expected a valid URL");
    return *url;
}

// The value stored is the text "true", not a bool, so a reader has to compare strings. It records
// the tap, not a written review: it is set before the page opens, and the result of opening is not
// looked at.
void OverlayViewController::okayPressed() {
    BrellumDefaults::shared().setValue("true");
    UIApplication::shared()->open(writeReviewURL());
    dismiss(true);
}

void OverlayViewController::cancelPressed() { dismiss(true); }

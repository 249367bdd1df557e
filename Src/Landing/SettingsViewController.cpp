/*
 * Builds the settings screen in code: a close button and two sections of two rows, each row a view
 * filled by a button. Three touch events per row lead to member functions that dim the row,
 * restore it, or restore it and act. The actions open the review page, show a web page in an
 * in-app browser, or present a mail composer with the device details filled in. The controller is
 * the delegate of both presented screens, and loadView must have set the section and row members
 * before the other methods use them.
 */
#include "Src/Landing/SettingsViewController.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Extensions/UIDeviceExtensions.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/OverlayViewController.h"

UISTORYBOARD_SCENE("Settings", "SettingsViewController", SettingsViewController);

namespace {

constexpr CGFloat kRowHeight = 56;
constexpr CGFloat kMargin = 16;
constexpr CGFloat kSectionRadius = 10;

using Action = void (SettingsViewController::*)(UIControl*);

// Filled by position in loadView, so the order of the members must match the order in each braced
// list; a swap would still compile, as the three share one type.
struct RowActions {
    Action touchDown, dragOutside, press;
};

}  // namespace

// The review card's store address: both ways to a review lead to the same page.
const std::string& SettingsViewController::writeReviewURLString() {
    // Built on the first call and kept for the life of the program, which makes returning a
    // reference valid.
    static const std::string address = OverlayViewController::writeReviewURL().absoluteString();
    return address;
}

void SettingsViewController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::black());
    // The controller owns its view, which owns the buttons and their handlers. A strong pointer in
    // a handler would close that circle and keep the controller from being freed.
    std::weak_ptr<SettingsViewController> weak = std::static_pointer_cast<SettingsViewController>(shared_from_this());

    // Ties one event to one member function. The handler takes its own copy of the weak pointer
    // and the action, because this helper is gone once loadView returns, and a touch that arrives
    // after the controller has died does nothing.
    auto wire = [weak](UIControl& control, Action action, unsigned events) {
        control.addTarget([weak, action](UIControl& sender) {
            if (auto self = weak.lock()) ((*self).*action)(&sender);
        }, events);
    };

    auto close = std::make_shared<UIButton>(CGRect{{kMargin, 48}, {70, 32}});
    close->setTitle("Close", UIControlStateNormal);
    close->setTitleColor(UIColor::white(), UIControlStateNormal);
    wire(*close, &SettingsViewController::cancelButtonPressed, UIControlEventTouchUpInside);
    root->addSubview(close);

    // The row count sets only the height, so it must match the number of rows placed below: 2 rows
    // give 112 points. On a screen 390 points wide the section is 358 wide.
    auto makeSection = [&](CGFloat top, int rows) {
        auto section = std::make_shared<UIView>(
            CGRect{{kMargin, top}, {bounds.size.width - 2 * kMargin, kRowHeight * rows}});
        section->setBackgroundColor(UIColor::darkGray());
        root->addSubview(section);
        return section;
    };
    // Positions are relative to the section, so index 1 starts at y = 56. The title and the
    // touches belong to the button, while the returned row is the view whose alpha changes, which
    // fades the button along with it.
    auto makeRow = [&](UIView& section, int index, const std::string& title, RowActions actions) {
        auto row = std::make_shared<UIView>(
            CGRect{{0, kRowHeight * index}, {section.bounds().size.width, kRowHeight}});
        auto button = std::make_shared<UIButton>(row->bounds());
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::white(), UIControlStateNormal);
        wire(*button, actions.touchDown, UIControlEventTouchDown);
        wire(*button, actions.dragOutside, UIControlEventTouchDragExit);
        wire(*button, actions.press, UIControlEventTouchUpInside);
        row->addSubview(button);
        section.addSubview(row);
        return row;
    };

    auto first = makeSection(104, 2);
    // The first section ends at 104 + 112 = 216, and the gap of 24 puts this one at 240. Giving
    // the first section more rows means changing the factor 2 here as well.
    auto second = makeSection(104 + 2 * kRowHeight + 24, 2);
    section1View = first;
    section2View = second;
    contactSupportView = makeRow(*first, 0, "Contact support",
                                 {&SettingsViewController::contactSupportTouchDown,
                                  &SettingsViewController::contactSupportDragOutside,
                                  &SettingsViewController::contactSupportButtonPressed});
    rateUsView = makeRow(*first, 1, "Rate us",
                         {&SettingsViewController::rateUsTouchDown, &SettingsViewController::rateUsDragOutside,
                          &SettingsViewController::rateAppButtonPressed});
    privacyPolicyView = makeRow(*second, 0, "Privacy policy",
                                {&SettingsViewController::privacyPolicyTouchDown,
                                 &SettingsViewController::privacyPolicyDragOutside,
                                 &SettingsViewController::privacyPolicyButtonPressed});
    termsServiewView = makeRow(*second, 1, "Terms of service",
                               {&SettingsViewController::termsTouchDown, &SettingsViewController::termsDragOutside,
                                &SettingsViewController::termsOfServiceButtonPressed});
    // Installed last, when the sections and rows are in place. Reading the controller's view
    // earlier in loadView would ask for a view that is not there yet and start loading again.
    setView(root);
}

void SettingsViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The outlets can be required here because loadView has already run.
    roundCorners(*requireOutlet(section1View, "SettingsViewController", "section1View"), kSectionRadius);
    roundCorners(*requireOutlet(section2View, "SettingsViewController", "section2View"), kSectionRadius);
}

// The name goes to requireOutlet together with the class name, so it should be spelled like the
// member passed beside it.
void SettingsViewController::setRowAlpha(const std::weak_ptr<UIView>& row, const char* name, CGFloat alpha) {
    requireOutlet(row, "SettingsViewController", name)->setAlpha(alpha);
}

void SettingsViewController::cancelButtonPressed(UIControl*) { dismiss(true); }

// In this and the three pairs like it, a touch dims the row and dragging off it brings back full
// opacity. A release inside the row sends no drag exit, so the press handlers restore the alpha
// themselves.
void SettingsViewController::contactSupportTouchDown(UIControl*) { setRowAlpha(contactSupportView, "contactSupportView", dimAlpha); }
void SettingsViewController::contactSupportDragOutside(UIControl*) { setRowAlpha(contactSupportView, "contactSupportView", 1.0); }
void SettingsViewController::rateUsTouchDown(UIControl*) { setRowAlpha(rateUsView, "rateUsView", dimAlpha); }
void SettingsViewController::rateUsDragOutside(UIControl*) { setRowAlpha(rateUsView, "rateUsView", 1.0); }
void SettingsViewController::privacyPolicyTouchDown(UIControl*) { setRowAlpha(privacyPolicyView, "privacyPolicyView", dimAlpha); }
void SettingsViewController::privacyPolicyDragOutside(UIControl*) { setRowAlpha(privacyPolicyView, "privacyPolicyView", 1.0); }
void SettingsViewController::termsTouchDown(UIControl*) { setRowAlpha(termsServiewView, "termsServiewView", dimAlpha); }
void SettingsViewController::termsDragOutside(UIControl*) { setRowAlpha(termsServiewView, "termsServiewView", 1.0); }

void SettingsViewController::contactSupportButtonPressed(UIControl*) {
    // Restored before the composer or the alert appears, so the row is not still dimmed when the
    // user returns.
    setRowAlpha(contactSupportView, "contactSupportView", 1.0);
    composeSupportMail();
}

void SettingsViewController::rateAppButtonPressed(UIControl*) {
    setRowAlpha(rateUsView, "rateUsView", 1.0);
    // The text comes from a URL's own absolute string, so a failure to parse is treated as a
    // programming error and not reported to the user.
    auto address = URL::string(writeReviewURLString());
    if (!address) fatalError("The write-review address does not parse");
    UIApplication::shared()->open(*address);
}

void SettingsViewController::privacyPolicyButtonPressed(UIControl*) {
    setRowAlpha(privacyPolicyView, "privacyPolicyView", 1.0);
    openInAppBrowser(CommonConstants::privacyPolicyURL());
}

void SettingsViewController::termsOfServiceButtonPressed(UIControl*) {
    setRowAlpha(termsServiewView, "termsServiewView", 1.0);
    openInAppBrowser(CommonConstants::termsURL());
}

void SettingsViewController::openInAppBrowser(const URL& url) {
    auto browser = std::make_shared<SFSafariViewController>(url);
    // Two casts are needed: shared_from_this gives a base-class pointer, and only from the full
    // controller type can the conversion reach the delegate interface, which is a separate base.
    browser->delegate = std::static_pointer_cast<SFSafariViewControllerDelegate>(
        std::static_pointer_cast<SettingsViewController>(shared_from_this()));
    // Keeps the browser light even when the system is in dark mode.
    browser->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    present(browser, true);
}

std::string SettingsViewController::supportMailBody(const std::string& model, const std::string& systemVersion,
                                                    const std::string& appVersion) {
    // The 13 line breaks leave an empty area above the details for the user's own text. For
    // version 17.0 the second line reads " OS Version: 17.0 ", with a space on either side coming
    // from the separators.
    return std::string(13, '\n') + "Device Model: " + model + " \n OS Version: " + systemVersion +
           " \n App Version: " + appVersion;
}

void SettingsViewController::composeSupportMail() {
    // Has to come before the composer is created, since the platform cannot present one on a
    // device without a mail account.
    if (!MFMailComposeViewController::canSendMail()) {
        AlertManager::showAlert(*this, "Email not found!",
                                "You have no email registered in this device. Try logging into default ios mail apps");
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->mailComposeDelegate = std::static_pointer_cast<MFMailComposeViewControllerDelegate>(
        std::static_pointer_cast<SettingsViewController>(shared_from_this()));
    composer->setToRecipients({CommonConstants::supportEmail()});
    composer->setSubject(CommonConstants::feedbackMailSubject());
    auto device = UIDevice::current();
    const auto& version = appVersion(*device);
    // Checked before the body is built, because the optional is dereferenced there.
    if (!version) fatalError("The bundle has no application version");
    // The false marks the body as plain text; as HTML the line breaks would collapse into spaces.
    composer->setMessageBody(supportMailBody(modelName(*device), device->systemVersion(), *version), false);
    present(composer, true);
}

void SettingsViewController::mailComposeController(MFMailComposeViewController& controller, MFMailComposeResult,
                                                   const std::optional<std::string>&) {
    // The composer does not close itself, so it is dismissed here whatever the result: sent,
    // saved, cancelled or failed.
    controller.dismiss(true);
}

/*
 * Declares the controller behind the settings rows. Taps arrive through the public handlers, each
 * taking the control that sent it, while the private helpers take a page address, a mail request
 * or a row's new alpha. The class is also the delegate type for both the in-app browser and the
 * mail composer, so their callbacks can come back to the same object that opened them.
 */
#pragma once
// The settings page: contact support by mail, rate the application, and the privacy and
// terms pages in the in-app browser. Each row dims while a finger rests on it.

#include "Platform/MessageUI/MFMailComposeViewController.h"
#include "Platform/SafariServices/SFSafariViewController.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <string>

class UIControl;
class UIView;

class SettingsViewController : public UIViewController,
                               public SFSafariViewControllerDelegate,
                               public MFMailComposeViewControllerDelegate {
public:
    // The row views are held weakly, so this class does not keep them alive; a pointer has to be
    // locked before use and is empty once its view is gone.
    std::weak_ptr<UIView> section1View;
    std::weak_ptr<UIView> section2View;
    std::weak_ptr<UIView> contactSupportView;
    std::weak_ptr<UIView> rateUsView;
    std::weak_ptr<UIView> privacyPolicyView;
    std::weak_ptr<UIView> termsServiewView;
    const CGFloat dimAlpha = 0.6;

    void loadView() override;
    void viewDidLoad() override;

    virtual void cancelButtonPressed(UIControl* sender);
    virtual void contactSupportButtonPressed(UIControl* sender);
    virtual void rateAppButtonPressed(UIControl* sender);
    virtual void privacyPolicyButtonPressed(UIControl* sender);
    virtual void termsOfServiceButtonPressed(UIControl* sender);
    // A finger that slides off a control and lifts there sends no touch-up-inside event, so each
    // row has a drag-outside handler beside its touch-down one.
    virtual void contactSupportTouchDown(UIControl* sender);
    virtual void contactSupportDragOutside(UIControl* sender);
    virtual void rateUsTouchDown(UIControl* sender);
    virtual void rateUsDragOutside(UIControl* sender);
    virtual void privacyPolicyTouchDown(UIControl* sender);
    virtual void privacyPolicyDragOutside(UIControl* sender);
    virtual void termsTouchDown(UIControl* sender);
    virtual void termsDragOutside(UIControl* sender);

    void mailComposeController(MFMailComposeViewController& controller, MFMailComposeResult result,
                               const std::optional<std::string>& error) override;

    // The mail body: 13 empty lines, then the device model, system and application versions.
    static std::string supportMailBody(const std::string& model, const std::string& systemVersion,
                                       const std::string& appVersion);
    // Returns a reference, so the string behind it has to outlive the call.
    static const std::string& writeReviewURLString();

private:
    void openInAppBrowser(const URL& url);
    void composeSupportMail();
    void setRowAlpha(const std::weak_ptr<UIView>& row, const char* name, CGFloat alpha);
};

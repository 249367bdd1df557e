/*
 * Checks the settings screen's ways out: the support mail, the web pages and the store page. The
 * fixture presents the screen over the landing screen, and the tests press its buttons and inspect
 * which controller or URL comes next. Whatever the settings screen presents takes its single
 * presentation slot, so a test closes one controller and settles before it opens another.
 */
#include "LandingTestSupport.h"

#include "Platform/MessageUI/MFMailComposeViewController.h"
#include "Platform/SafariServices/SFSafariViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Landing/SettingsViewController.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/OverlayViewController.h"

namespace {

class SettingsTest : public LandingTest {
protected:
    void SetUp() override {
        // The base fixture comes first, because it creates the landing screen that presents the
        // settings below.
        LandingTest::SetUp();
        // Sent mails and opened pages are kept in static state; without these resets the counts
        // could include those of an earlier test.
        MFMailComposeViewController::resetForTesting();
        SFSafariViewController::resetForTesting();
        settings = UIStoryboard::make("Settings")->instantiateViewController<SettingsViewController>("SettingsViewController");
        landing->present(settings, false);
        settle();
    }
    std::shared_ptr<SettingsViewController> settings;
};

}  // namespace

TEST_F(SettingsTest, MailBodyHasThirteenEmptyLinesThenTheDeviceFacts) {
    const std::string body = SettingsViewController::supportMailBody("Model X", "17.1", "2.3");
    // The spaces on both sides of the line breaks are part of the expected text.
    EXPECT_EQ(body, std::string(13, '\n') + "Device Model: Model X \n OS Version: 17.1 \n App Version: 2.3");

    settings->contactSupportButtonPressed(nullptr);
    settle();
    auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(settings->presentedViewController());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->mail().toRecipients, std::vector<std::string>{CommonConstants::supportEmail()});
    EXPECT_EQ(composer->mail().subject, "Feedback for Brellum iOS App");
    EXPECT_FALSE(composer->mail().isHTML);
    // The first 27 characters are the 13 line breaks plus the 14 of "Device Model: ". The facts
    // after them depend on the device, so they are not compared here.
    EXPECT_EQ(composer->mail().body.substr(0, 27), std::string(13, '\n') + "Device Model: ");
    // The body must end with the app version and not with a line break.
    EXPECT_NE(composer->mail().body.back(), '\n');

    composer->finish(MFMailComposeResult::sent);
    settle();
    EXPECT_EQ(settings->presentedViewController(), nullptr);
    // Counts the mails handed over as sent, so finishing once must leave exactly one.
    EXPECT_EQ(MFMailComposeViewController::sentMails().size(), 1u);
    EXPECT_EQ(landing->presentedViewController(), settings) << "the settings screen stays open";
}

TEST_F(SettingsTest, WithoutAMailAccountOnlyTheAlertShows) {
    // Has to be set before the button is pressed, because the press decides between composer and
    // alert.
    MFMailComposeViewController::setCanSendMail(false);
    settings->contactSupportButtonPressed(nullptr);
    settle();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(settings->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Email not found!");
    EXPECT_EQ(alert->message(), "You have no email registered in this device. Try logging into default ios mail apps");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
}

TEST_F(SettingsTest, RowsDimWhileTouchedAndPagesOpenInTheBrowser) {
    auto row = settings->privacyPolicyView.lock();
    settings->privacyPolicyTouchDown(nullptr);
    EXPECT_NEAR(row->alpha(), 0.6, 1e-6);
    // Dragging off the row ends the dimming without opening a page.
    settings->privacyPolicyDragOutside(nullptr);
    EXPECT_DOUBLE_EQ(row->alpha(), 1.0);

    settings->privacyPolicyTouchDown(nullptr);
    settings->privacyPolicyButtonPressed(nullptr);
    // Checked before settle(): the press itself restores the row, not the browser's arrival.
    EXPECT_DOUBLE_EQ(row->alpha(), 1.0);
    settle();
    auto browser = std::dynamic_pointer_cast<SFSafariViewController>(settings->presentedViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->url(), CommonConstants::privacyPolicyURL());
    EXPECT_EQ(browser->overrideUserInterfaceStyle(), UIUserInterfaceStyle::light);
    // Frees the presentation slot for the terms page that follows.
    browser->done();
    settle();

    settings->termsOfServiceButtonPressed(nullptr);
    settle();
    EXPECT_EQ(SFSafariViewController::openedURLs().back(), CommonConstants::termsURL());
    std::dynamic_pointer_cast<SFSafariViewController>(settings->presentedViewController())->done();
    settle();

    settings->rateAppButtonPressed(nullptr);
    // The store page goes out through the application instead of a browser inside it; the list
    // must not be empty before back() is used.
    ASSERT_FALSE(UIApplication::shared()->openedURLs().empty());
    // The same store page as the review card's.
    EXPECT_EQ(UIApplication::shared()->openedURLs().back(), OverlayViewController::writeReviewURL());
}

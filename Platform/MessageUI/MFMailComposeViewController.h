#pragma once
// The mail composer. Record-only: it shows the mail on a plain sheet with Send and
// Cancel, sends nothing, and keeps every mail the user sent so that tests can read it.
// Whether the machine "has a mail account" is a setting (true unless changed).

#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class MFMailComposeViewController;

enum class MFMailComposeResult { cancelled = 0, saved = 1, sent = 2, failed = 3 };

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeController(MFMailComposeViewController& /*controller*/, MFMailComposeResult /*result*/,
                                       const std::optional<std::string>& /*error*/) {}
};

struct MFComposedMail {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool isHTML = false;
};

class MFMailComposeViewController : public UIViewController {
public:
    static bool canSendMail();
    static void setCanSendMail(bool canSend);

    std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate;
    void setToRecipients(std::vector<std::string> recipients) { mail_.toRecipients = std::move(recipients); }
    void setSubject(std::string subject) { mail_.subject = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML) {
        mail_.body = std::move(body);
        mail_.isHTML = isHTML;
    }
    const MFComposedMail& mail() const { return mail_; }

    // The user ends the composer: the result goes to the delegate, which closes it.
    void finish(MFMailComposeResult result);

    void loadView() override;

    // --- Record ---
    static const std::vector<MFComposedMail>& sentMails();
    static void resetForTesting();

private:
    MFComposedMail mail_;
};

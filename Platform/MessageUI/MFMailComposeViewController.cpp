/*
 * Builds the mail sheet and reports how the user left it. Both buttons lead to finish, which adds
 * a sent mail to a list shared by all composers and then passes the result to the delegate. The
 * mail's fields must be set before loadView runs, because the labels copy their text there.
 */
#include "Platform/MessageUI/MFMailComposeViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"

#include <atomic>

namespace {
std::atomic<bool>& canSend() {
    static std::atomic<bool> value{true};
    return value;
}

std::vector<MFComposedMail>& record() {
    static std::vector<MFComposedMail> mails;
    return mails;
}
}  // namespace

bool MFMailComposeViewController::canSendMail() { return canSend(); }
void MFMailComposeViewController::setCanSendMail(bool value) { canSend() = value; }
// Refers to the live list, so later sends and resetForTesting change what the caller sees.
const std::vector<MFComposedMail>& MFMailComposeViewController::sentMails() { return record(); }

void MFMailComposeViewController::resetForTesting() {
    record().clear();
    canSend() = true;
}

void MFMailComposeViewController::finish(MFMailComposeResult result) {
    // Recorded before the delegate is called, so the delegate already finds the mail in sentMails.
    if (result == MFMailComposeResult::sent) record().push_back(mail_);
    // The delegate may drop the last reference to this controller while closing it; this one keeps
    // it alive until the call returns.
    auto keepAlive = shared_from_this();
    if (auto target = mailComposeDelegate.lock()) target->mailComposeController(*this, result, std::nullopt);
}

void MFMailComposeViewController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::white());
    // The controller owns the view and so the buttons; a strong reference in their actions would
    // form a cycle and keep it alive for good.
    std::weak_ptr<MFMailComposeViewController> weak =
        std::static_pointer_cast<MFMailComposeViewController>(shared_from_this());
    auto addButton = [&](const std::string& title, CGFloat x, MFMailComposeResult result) {
        auto button = std::make_shared<UIButton>(CGRect{{x, 16}, {80, 36}});
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::systemBlue(), UIControlStateNormal);
        button->addTarget([weak, result](UIControl&) { if (auto self = weak.lock()) self->finish(result); },
                          UIControlEventTouchUpInside);
        root->addSubview(button);
    };
    addButton("Cancel", 8, MFMailComposeResult::cancelled);
    // 88 is the button's width of 80 plus a margin of 8: on a screen 390 wide it spans 302 to 382.
    addButton("Send", bounds.size.width - 88, MFMailComposeResult::sent);

    std::string recipients;
    for (const auto& address : mail_.toRecipients) recipients += (recipients.empty() ? "" : ", ") + address;
    auto header = std::make_shared<UILabel>(CGRect{{16, 64}, {bounds.size.width - 32, 48}});
    header->setText("To: " + recipients + "\nSubject: " + mail_.subject);
    header->numberOfLines = 0;
    root->addSubview(header);
    // Starts at 120 and leaves 20 below: with a height of 800 the label is 660 high and ends at
    // 780.
    auto body = std::make_shared<UILabel>(CGRect{{16, 120}, {bounds.size.width - 32, bounds.size.height - 140}});
    body->setText(mail_.body);
    body->numberOfLines = 0;
    // Shown as a sheet, shorter than the screen: the body ends with it.
    body->autoresizingMask = UIViewAutoresizingFlexibleHeight;
    root->addSubview(body);
    setView(root);
}

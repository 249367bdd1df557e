/*
 * Displays a URL as text on a white view with a button that dismisses the controller, and logs
 * each URL passed to the constructor in one list for the whole process. A tap runs done(), which
 * dismisses first and reports to the delegate from the dismissal's completion.
 */
#include "Platform/SafariServices/SFSafariViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"

namespace {
std::vector<URL>& record() {
    // Built on the first call and shared from then on, so a reference obtained from openedURLs()
    // also sees later additions and the clearing.
    static std::vector<URL> urls;
    return urls;
}
}  // namespace

SFSafariViewController::SFSafariViewController(URL url) : url_(std::move(url)) { record().push_back(url_); }

const std::vector<URL>& SFSafariViewController::openedURLs() { return record(); }
void SFSafariViewController::resetForTesting() { record().clear(); }

void SFSafariViewController::done() {
    std::weak_ptr<SFSafariViewController> weak = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    // The weak capture does not prolong the controller's life: if it is gone when the dismissal
    // completes, the delegate hears nothing.
    dismiss(true, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto target = self->delegate.lock()) target->safariViewControllerDidFinish(*self);
    });
}

void SFSafariViewController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::white());
    auto address = std::make_shared<UILabel>(CGRect{{16, 80}, {bounds.size.width - 32, 60}});
    address->setText(url_.absoluteString());
    address->numberOfLines = 0;
    root->addSubview(address);
    auto button = std::make_shared<UIButton>(CGRect{{bounds.size.width - 88, 16}, {80, 36}});
    button->setTitle("Done", UIControlStateNormal);
    button->setTitleColor(UIColor::systemBlue(), UIControlStateNormal);
    std::weak_ptr<SFSafariViewController> weak = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    // The controller holds the view and the view holds the button, so a strong capture here would
    // be an ownership cycle.
    button->addTarget([weak](UIControl&) { if (auto self = weak.lock()) self->done(); }, UIControlEventTouchUpInside);
    root->addSubview(button);
    setView(root);
}

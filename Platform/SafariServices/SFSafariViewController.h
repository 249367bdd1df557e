#pragma once
// The in-app browser. Record-only: it shows the address on a plain sheet with a Done
// button and keeps every address it was made for, so that tests can read them.

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <vector>

class SFSafariViewController;

class SFSafariViewControllerDelegate {
public:
    virtual ~SFSafariViewControllerDelegate() = default;
    virtual void safariViewControllerDidFinish(SFSafariViewController& /*controller*/) {}
};

class SFSafariViewController : public UIViewController {
public:
    explicit SFSafariViewController(URL url);

    const URL& url() const { return url_; }
    std::weak_ptr<SFSafariViewControllerDelegate> delegate;

    // The user taps Done: the browser closes itself, then tells its delegate.
    void done();

    void loadView() override;

    // --- Record ---
    static const std::vector<URL>& openedURLs();
    static void resetForTesting();

private:
    URL url_;
};

#pragma once
// The prompt card: a title, a description and two buttons in a rounded, white-bordered
// card over a half-transparent backdrop, presented with the custom modal presentation.

#include "Platform/UIKit/UIViewController.h"
#include "Platform/Foundation/URL.h"
#include "Src/Shell/PresentationDirection.h"

#include <memory>
#include <string>

class PresentationManager;
class UIButton;
class UIImageView;
class UILabel;
class UIView;

class OverlayViewController : public UIViewController {
public:
    // Made from the nib; the card keeps no reference to the manager.
    static std::shared_ptr<OverlayViewController> make(const std::shared_ptr<PresentationManager>& manager,
                                                       PresentationDirection direction, std::string headerTitle,
                                                       std::string descriptionText, std::string okayTitle,
                                                       std::string cancelTitle);
    // As an archive makes it: empty texts, no transitioning delegate.
    OverlayViewController();

    std::weak_ptr<UIView> stackContainerView;
    std::weak_ptr<UIImageView> topImageView;
    std::weak_ptr<UILabel> detailsLabel;
    std::weak_ptr<UILabel> headerLabel;
    std::weak_ptr<UIButton> okayButton;
    std::weak_ptr<UIButton> cancelButton;

    std::string headerTitle;
    std::string descriptionText;
    std::string okayTitle;
    std::string cancelTitle;

    void viewDidLoad() override;
    void setupViews();
    void cancelPressed();
    void okayPressed();

    // The store's write-review page of the application.
    static URL writeReviewURL();
};

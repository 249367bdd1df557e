#pragma once
// A small animated export sheet: save as copy, modify the original, share or cancel. It
// fades its content in, fades it out on a choice, and tells its delegate only once it has
// been dismissed.

#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/ExportCommand.h"

#include <memory>
#include <optional>

class UIControl;
class UIView;

// None for any value other than 0 to 3.
std::optional<ExportCommand> exportCommandFromRawValue(int rawValue);

class ExportViewControllerDelegate {
public:
    virtual ~ExportViewControllerDelegate() = default;
    virtual void didSelectSaveAsCopy() = 0;
    virtual void didSelectModifyOriginal() = 0;
    virtual void didSelectShare() = 0;
};

class ExportViewController : public UIViewController {
public:
    std::weak_ptr<UIView> exportContainerView;
    std::weak_ptr<UIView> exportView;
    std::weak_ptr<ExportViewControllerDelegate> exportDelegate;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    virtual void cancelButtonPressed(UIControl* sender);
    virtual void saveAsCopyButtonPressed(UIControl* sender);
    virtual void modifyOriginalButtonPressed(UIControl* sender);
    virtual void shareButtonPressed(UIControl* sender);
    virtual void setupUI();
    virtual void closeSheet(ExportCommand command);

private:
    void reportCommand(ExportCommand command);
};

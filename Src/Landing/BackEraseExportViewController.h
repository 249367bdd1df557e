#pragma once
// The save and share sheet every editor presents over its dimmed screen: cancel, save as a
// copy, modify the original, share. A tap fades the editor's dim view out while the sheet
// slides away; the editor hears of the choice only once the sheet has gone.

#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/DimBackgroundProtocol.h"
#include "Src/Landing/ExportCommand.h"

#include <memory>

class UIControl;
class UIView;

class BackEraseExportViewControllerDelegate {
public:
    virtual ~BackEraseExportViewControllerDelegate() = default;
    virtual void didSelectSaveAsCopy() = 0;
    virtual void didSelectModifyOriginal() = 0;
    virtual void didSelectShare() = 0;
};

class BackEraseExportViewController : public UIViewController {
public:
    std::weak_ptr<UIView> exportContainerView;
    std::weak_ptr<UIView> exportView;
    // Strong: the sheet keeps its editor alive until it has been dismissed.
    std::shared_ptr<DimBackgroundProtocol> dimBackgrounddelegate;
    std::weak_ptr<BackEraseExportViewControllerDelegate> exportDelegate;

    void loadView() override;
    void viewDidLoad() override;

    virtual void cancelButtonPressed(UIControl& sender);
    virtual void saveAsCopyButtonPressed(UIControl& sender);
    virtual void shareButtonPressed(UIControl& sender);
    virtual void setupView();
    virtual void modifyOriginal(UIControl& sender);
    virtual void dismissWithCommand(ExportCommand command);

    // Presents the sheet over the full screen from an editor that owns the dim view and hears the choice.
    template <typename Editor>
    static void presentFrom(Editor& editor, const std::shared_ptr<Editor>& self) {
        presentFrom(editor, std::static_pointer_cast<DimBackgroundProtocol>(self),
                    std::static_pointer_cast<BackEraseExportViewControllerDelegate>(self));
    }
    static void presentFrom(UIViewController& editor, const std::shared_ptr<DimBackgroundProtocol>& dim,
                            const std::shared_ptr<BackEraseExportViewControllerDelegate>& choice);

    static constexpr double kFadeDuration = 0.3;
    static constexpr double kPanelCornerRadius = 27;
};

#include "Src/Landing/EditorExportFlow.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonConstants.h"

#include <any>

namespace EditorExportFlow {

std::shared_ptr<UIView> showDimBackground(UIView& root, const std::shared_ptr<UIView>& previous) {
    if (previous) previous->removeFromSuperview();
    auto dim =
        std::make_shared<UIView>(CGRect{{0, 0}, {CommonConstants::screenWidth(), CommonConstants::screenHeight()}});
    dim->setBackgroundColor(UIColor::named("ExportBackgroundColor"));
    dim->setAlpha(0);
    root.addSubview(dim);
    UIView::animate(0.3, [dim] { dim->setAlpha(0.7); });
    return dim;
}

void saveAsCopy(ExportManager* manager, const UIImageRef& picture) {
    if (picture && manager) manager->saveAsCopy(picture);
}

void modifyOriginal(UIViewController& editor, ExportManager* manager, const OriginalAssetWatch& original,
                    const UIImageRef& picture) {
    if (!picture) return;
    auto asset = original.asset();
    if (!asset) return AlertManager::showPhotoPermissionDeniedAlert(editor);
    if (original.isAssetDeleted.load())
        return AlertManager::showAlert(
            editor, "Asset Deleted!",
            "We cannot modify your original picture as provided image is deleted from your phone.");
    if (manager) manager->modifyOriginal(asset, picture);
}

void share(UIViewController& editor, ExportManager* manager, const UIImageRef& picture,
           const std::function<std::shared_ptr<UIView>()>& anchor) {
    if (!picture || !manager) return;
    auto file = manager->makeShareFile(picture);
    if (!file) return;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::any>{*file});
    if (auto popover = sheet->popoverPresentationController())
        popover->setBarButtonItem(std::make_shared<UIBarButtonItem>(anchor()));
    std::weak_ptr<UIViewController> weak = std::static_pointer_cast<UIViewController>(editor.shared_from_this());
    DispatchQueue::main()->async([weak, sheet] {
        if (auto screen = weak.lock()) screen->present(sheet, true);
    });
}

}  // namespace EditorExportFlow

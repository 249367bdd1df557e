/*
 * Holds the items given to a share sheet, lists them as text and handles its closing. The view
 * gets the descriptions when it loads, and its button leads to close(), which dismisses and then
 * reports an uncompleted activity.
 */
#include "Platform/UIKit/UIActivityViewController.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIAlertControllerView.h"

UIActivityViewController::UIActivityViewController(std::vector<std::any> activityItems,
                                                   std::vector<std::any> applicationActivities)
    : items_(std::move(activityItems)), applicationActivities_(std::move(applicationActivities)) {
    // A popover on every device, so callers can anchor it; the phone shows it as a sheet.
    setModalPresentationStyle(UIModalPresentationStyle::popover);
}

bool UIActivityViewController::close() {
    // Only a fully presented sheet can close, so a second tap during the dismissal returns false
    // and the handler is not called twice.
    if (!presentingViewController() || isBeingPresented() || isBeingDismissed()) return false;
    // Keeps the sheet alive until its handler has run.
    auto keep = std::static_pointer_cast<UIActivityViewController>(shared_from_this());
    dismiss(true, [keep] {
        if (keep->completionWithItemsHandler) keep->completionWithItemsHandler(std::nullopt, false, {}, std::nullopt);
    });
    return true;
}

std::vector<std::string> UIActivityViewController::itemDescriptions() const {
    std::vector<std::string> descriptions;
    for (const auto& item : items_) {
        // The pointer form of any_cast gives null on a mismatch instead of throwing. It matches
        // the exact type, so a const char* is listed as "an item".
        if (const auto* url = std::any_cast<URL>(&item)) descriptions.push_back(url->absoluteString());
        else if (const auto* text = std::any_cast<std::string>(&item)) descriptions.push_back(*text);
        else descriptions.push_back("an item");
    }
    return descriptions;
}

void UIActivityViewController::loadView() {
    std::weak_ptr<UIActivityViewController> weak = std::static_pointer_cast<UIActivityViewController>(shared_from_this());
    setView(makeShareSheetView(itemDescriptions(), [weak] {
        if (auto sheet = weak.lock()) sheet->close();
    }));
}

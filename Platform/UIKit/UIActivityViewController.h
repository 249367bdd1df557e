#pragma once
// The share sheet. Nothing is shared on the desktop: the sheet keeps its items for tests and
// shows them with a close button; closing reports that no activity was completed.

#include "Platform/UIKit/UIViewController.h"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class UIActivityViewController : public UIViewController {
public:
    // activity type (none when closed), completed, returned items, error text
    using CompletionWithItemsHandler =
        std::function<void(const std::optional<std::string>&, bool, const std::vector<std::any>&, const std::optional<std::string>&)>;

    UIActivityViewController(std::vector<std::any> activityItems, std::vector<std::any> applicationActivities = {});

    const std::vector<std::any>& activityItems() const { return items_; }
    const std::vector<std::any>& applicationActivities() const { return applicationActivities_; }
    std::vector<std::string> excludedActivityTypes;
    CompletionWithItemsHandler completionWithItemsHandler;

    // Closes the sheet as the user's close button does.
    bool close();
    // The items as the sheet lists them (URLs and strings; other items by kind).
    std::vector<std::string> itemDescriptions() const;

    void loadView() override;

private:
    std::vector<std::any> items_;
    std::vector<std::any> applicationActivities_;
};

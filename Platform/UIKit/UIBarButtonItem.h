#pragma once
// A bar item; the application only makes items around a custom view (popover anchors).

#include <memory>
#include <string>

class UIView;

class UIBarButtonItem {
public:
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

    const std::shared_ptr<UIView>& customView() const { return customView_; }
    std::string title;

private:
    std::shared_ptr<UIView> customView_;
};

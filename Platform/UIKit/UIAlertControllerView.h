#pragma once
// Internal to UIKit: the drawn views of alerts and share sheets, whose buttons the window
// host's touches reach like any other view.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIAlertController;
class UIView;

std::shared_ptr<UIView> makeAlertView(const UIAlertController& alert, std::function<void(std::size_t)> onTap);
std::shared_ptr<UIView> makeShareSheetView(const std::vector<std::string>& items, std::function<void()> onClose);

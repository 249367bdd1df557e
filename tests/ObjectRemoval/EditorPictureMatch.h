#pragma once
// Whether a button shows the bundle picture of a name (same pixels: pictures load anew).

#include <memory>
#include <string>

class UIButton;

bool showsPicture(const std::shared_ptr<UIButton>& button, const std::string& name);
inline bool showsPicture(const std::weak_ptr<UIButton>& button, const std::string& name) {
    return showsPicture(button.lock(), name);
}

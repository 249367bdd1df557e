#pragma once
// Helpers shared by the editor's small nib-backed bars: a row of picture buttons wired to
// the owner's actions, and the nib's top view laid into the owner.

#include "Platform/UIKit/UIButton.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIColor;
class UIView;

// A custom button with the named picture for the normal state; a tap runs the action.
std::shared_ptr<UIButton> makePictureButton(const CGRect& frame, const std::string& picture,
                                            std::function<void()> action);

// A nib's top view: a bar of the given size and colour with picture buttons side by side,
// evenly spread, that stay centred in their slots when the bar is resized.
struct ButtonRow {
    std::shared_ptr<UIView> content;
    std::vector<std::shared_ptr<UIButton>> buttons;
};
ButtonRow makeButtonRow(const CGSize& size, CGFloat side, std::shared_ptr<UIColor> background,
                        const std::vector<std::pair<std::string, std::function<void()>>>& buttons);

// Adds the first top view of the nib to the owner with the owner's bounds; a nib without a
// view is a broken invariant.
std::shared_ptr<UIView> embedNibContent(UIView& owner, const std::string& nibName);

void setNormalPicture(const std::weak_ptr<UIButton>& button, const char* owner, const char* outlet,
                      const std::string& picture);

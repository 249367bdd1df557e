/*
 * Builds bars of picture buttons in code and installs nib views in their owners. makeButtonRow
 * divides the bar into equal slots, has makePictureButton fill each one and returns the buttons in
 * input order. embedNibContent puts a nib's first top view into its owner, and setNormalPicture
 * swaps a button's picture through its outlet.
 */
#include "Src/ObjectRemoval/NibButtonBar.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/Outlet.h"

std::shared_ptr<UIButton> makePictureButton(const CGRect& frame, const std::string& picture,
                                            std::function<void()> action) {
    auto button = std::make_shared<UIButton>(frame);
    button->setImage(UIImage::named(picture), UIControlStateNormal);
    button->setContentMode(UIViewContentMode::scaleAspectFit);
    // The handler holds its own copy of the action, so whatever the action captures strongly lives
    // as long as the handler.
    button->addTarget([action](UIControl&) { action(); }, UIControlEventTouchUpInside);
    return button;
}

ButtonRow makeButtonRow(const CGSize& size, CGFloat side, std::shared_ptr<UIColor> background,
                        const std::vector<std::pair<std::string, std::function<void()>>>& buttons) {
    ButtonRow row;
    row.content = std::make_shared<UIView>(CGRect{{0, 0}, size});
    row.content->setBackgroundColor(std::move(background));
    row.content->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // A 300 by 60 bar with three buttons of side 40 has slots of 100, so the buttons start at x
    // 30, 130 and 230 and at y 10.
    const CGFloat slot = size.width / static_cast<CGFloat>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const CGRect frame{{slot * static_cast<CGFloat>(i) + (slot - side) / 2, (size.height - side) / 2}, {side, side}};
        auto button = makePictureButton(frame, buttons[i].first, buttons[i].second);
        button->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleLeftMargin |
                                                                    UIViewAutoresizingFlexibleRightMargin);
        row.content->addSubview(button);
        row.buttons.push_back(button);
    }
    return row;
}

std::shared_ptr<UIView> embedNibContent(UIView& owner, const std::string& nibName) {
    auto views = UINib::make(nibName)->instantiate(&owner);
    if (views.empty() || !views.front()) fatalError("Nib '" + nibName + "' has no top view");
    auto content = views.front();
    // Bounds, not frame: the content is placed in the owner's own coordinates.
    content->setFrame(owner.bounds());
    owner.addSubview(content);
    return content;
}

void setNormalPicture(const std::weak_ptr<UIButton>& button, const char* owner, const char* outlet,
                      const std::string& picture) {
    requireOutlet(button, owner, outlet)->setImage(UIImage::named(picture), UIControlStateNormal);
}

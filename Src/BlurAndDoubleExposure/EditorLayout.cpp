/*
 * Makes one kind of button for the editors' bars, whose look depends on which strings are empty.
 */
#include "Src/BlurAndDoubleExposure/EditorLayout.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"

namespace EditorLayout {

std::shared_ptr<UIButton> makeButton(const CGRect& frame, const std::string& picture, const std::string& title) {
    auto button = std::make_shared<UIButton>(frame);
    if (!picture.empty()) button->setImage(UIImage::named(picture), UIControlStateNormal);
    button->setContentMode(UIViewContentMode::scaleAspectFit);
    if (!title.empty()) {
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::white(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFont(15));
        button->setBackgroundColor(UIColor::named("BaseAccentColor"));
        // Half the height gives semicircular ends, so a height of 40 gets a radius of 20. It is
        // worked out from the given frame and does not follow a later resize.
        button->layer()->setCornerRadius(frame.size.height / 2);
    }
    return button;
}

}  // namespace EditorLayout

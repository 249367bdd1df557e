#pragma once
// Opens the shared refine screen over full screen for a photo and its person mask (black on
// the person); the answer, a cut-out and a mask in the same form, goes to the delegate.
// RefineRequest is how the blur and double-exposure editors open it on their project.

#include <memory>

#include "Platform/UIKit/UIImage.h"

class EditImageBackgroundDelegate;
class UIViewController;

namespace RefineScreen {

void present(UIViewController& editor, const UIImageRef& photo, const UIImageRef& mask, const UIImageRef& preview,
             const std::shared_ptr<EditImageBackgroundDelegate>& delegate);

}  // namespace RefineScreen

// Remembers which project the refine screen was opened for: a repick may replace the project
// while the screen is up, and the answer then says nothing about the new one.
template <typename Model>
class RefineRequest {
public:
    // The project's photo and mask, the photo as the preview.
    void open(UIViewController& editor, const std::shared_ptr<Model>& project,
              const std::shared_ptr<EditImageBackgroundDelegate>& delegate) {
        const auto [photo, mask] = project->imageAndMask();
        opened_ = project;
        RefineScreen::present(editor, photo, mask, photo, delegate);
    }
    // True for a mask answered for the project still in place.
    bool isAnswerFor(const std::shared_ptr<Model>& current, const UIImageRef& mask) const {
        auto opened = opened_.lock();
        return mask && opened && opened == current;
    }

private:
    std::weak_ptr<Model> opened_;
};

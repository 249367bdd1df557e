#pragma once
// What the object-removal screen tells its presenter.

class EditingViewControllerDelegate {
public:
    virtual ~EditingViewControllerDelegate() = default;
    // On the main queue, after a confirmed discard has popped the screen.
    virtual void didCloseEditing() = 0;
};

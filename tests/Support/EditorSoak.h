#pragma once
// Long use of the object-removal editor, shared by the soak test and bench/soak: opens the
// editor in a window over a picture, removes small marks with quick strokes, walks the undo
// history back and forth, and closes it again. Runs on the manual run-loop clock.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

#include <cstddef>
#include <memory>

class EditingViewController;
class PHAsset;
class TouchSynthesis;
class UINavigationController;
class UIWindow;

class EditorSoak {
public:
    EditorSoak();
    ~EditorSoak();

    // A textured picture with small dark objects along its middle.
    static UIImageRef picture(int width, int height);

    void open(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset = nullptr);
    // A quick stroke over the picture's i-th object; true when the object is gone.
    bool removeObject(int index);
    // Undoes every step, then redoes every step; the number of steps walked each way.
    int walkHistory();
    // One step through the undo and redo buttons; false when there was none.
    bool undo();
    bool redo();
    // The picture as the editor now shows it.
    UIImageRef canvasPicture() const;
    void close();

    static void settle();
    static std::size_t residentBytes();

private:
    void tap(const std::shared_ptr<class UIView>& view);

    std::shared_ptr<EditingViewController> screen_;
    std::shared_ptr<UINavigationController> navigation_;
    std::shared_ptr<UIWindow> window_;
    std::unique_ptr<TouchSynthesis> touches_;
    CGSize pictureSize_{};
};

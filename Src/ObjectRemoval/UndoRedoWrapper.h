#pragma once
// The object-removal screen's history facade: base state, record, undo, redo and the pair
// the last step left. Main thread only.

#include <memory>

#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/UndoRedoDataController.h"
#include "Src/ObjectRemoval/UndoRedoManager.h"

class UndoRedoWrapperDelegate {
public:
    virtual ~UndoRedoWrapperDelegate() = default;
    // Posted to the main queue after every change of the history.
    virtual void undoAvailabilityDidChange() = 0;
    // An undo or redo has loaded its state into the working pair.
    virtual void didRestoreState() = 0;
};

class UndoRedoWrapper : public UndoRedoManagerProtocol, public std::enable_shared_from_this<UndoRedoWrapper> {
public:
    UndoRedoWrapper();

    const std::shared_ptr<UndoRedoDataController> dataController = std::make_shared<UndoRedoDataController>();
    std::shared_ptr<UndoRedoManager> undoRedoManager = std::make_shared<UndoRedoManager>();
    std::weak_ptr<UndoRedoWrapperDelegate> delegate;

    // Once per screen: the picture with an all-clear mask as level 0.
    virtual void setBaseState(const UIImageRef& image);
    virtual void resetCanvasModel(const UIImageRef& image);
    virtual void saveState();
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    virtual void undo();
    virtual void redo();
    virtual void updateCanvasModel(const UIImageRef& image, const UIImageRef& mask, bool isImageChanged);
    virtual UIImageRef currentImage() const;
    virtual UIImageRef currentMask() const;

    // UndoRedoManagerProtocol
    void historyDidChange() override;
    void didApplyUndoState(const ProjectStateModel& state) override;
    void didApplyRedoState(const ProjectStateModel& state) override;
};

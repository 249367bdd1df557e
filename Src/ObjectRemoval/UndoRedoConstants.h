#pragma once
// The depth of the object-removal history.

class UndoRedoConstants {
public:
    static constexpr int undoLevelLimit = 15;
    // The same depth under the name the picture store uses.
    static constexpr int maximumUndoLevels = undoLevelLimit;
};

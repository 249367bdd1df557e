#pragma once
// The in-memory picture store of the history: pictures by id, and the levels at which each
// id is in use, so that pictures no level of the window refers to can be dropped.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/CanvasModel.h"

class UndoRedoDataController final {
public:
    std::shared_ptr<CanvasModel> currentCanvasModel = std::make_shared<CanvasModel>();
    std::int64_t currentMinimumUndoLevel = 0;
    std::int64_t currentMaximumUndoLevel = 0;
    std::map<std::string, std::vector<std::int64_t>> mapIDToUndoLevel;
    std::set<std::string> allImageIDSet;
    std::map<std::string, UIImageRef> mapAllImages;

    void addLevel(std::int64_t level, const std::string& id);
    bool isUsedInWindow(std::int64_t lowest, std::int64_t highest, const std::string& id) const;
    void removeLevels(const std::string& id);
    void removeImage(const std::string& id);
    void insertImage(const UIImageRef& image, const std::string& id);
    UIImageRef imageForID(const std::string& id) const;
};

#pragma once
// The category tabs' models, their look and the owner that hears of taps.

#include <memory>
#include <optional>
#include <string>

class LabelDataModel {
public:
    explicit LabelDataModel(std::optional<std::string> text) : labelText(std::move(text)) {}
    std::optional<std::string> labelText;
};

class LabelModel {
public:
    explicit LabelModel(std::shared_ptr<LabelDataModel> model) : dataModel(std::move(model)) {}
    virtual ~LabelModel() = default;
    std::shared_ptr<LabelDataModel> dataModel;
    // A model without data is a broken invariant.
    virtual std::optional<std::string> labelText() const;
};

enum class LabelCellType : int { selectedType = 0, notSelectedType = 1 };

class LabelDelegate {
public:
    virtual ~LabelDelegate() = default;
    virtual void didSelectLabel(const std::shared_ptr<LabelModel>& model) = 0;
};

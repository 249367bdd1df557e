#pragma once
// The kinds whose item is one picture file (double-exposure overlays, backgrounds):
// the archive holds the file N at its top level, where N is the item name.

#include "Src/Services/MetaDataModel.h"

template <typename Kind, DataType kindType>
class SinglePictureMetaDataModel : public MetaDataModel {
public:
    URL fileUrl;

    // From a database record; none when it makes no item (see MetaDataModel).
    static std::shared_ptr<Kind> make(const PropertyList::Dictionary& dict) {
        auto place = placeRecord(dict, kindType);
        if (!place) return nullptr;
        std::shared_ptr<Kind> item(new Kind(place->categoryFolder.appendingPathComponent(place->itemName)));
        return finishRecord(std::move(item), dict, *place);
    }

    // A file on disk or in the bundle; finished at once.
    static std::shared_ptr<Kind> make(const URL& fileUrl, const std::optional<std::string>& categoryName) {
        std::shared_ptr<Kind> item(new Kind(fileUrl));
        item->initLocal(categoryName);
        return item;
    }

    std::string fileName() const override { return fileUrl.lastPathComponent(); }

protected:
    explicit SinglePictureMetaDataModel(URL file) : MetaDataModel(kindType), fileUrl(std::move(file)) {}
};

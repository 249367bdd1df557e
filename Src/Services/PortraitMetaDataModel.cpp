/*
 * Derives a portrait's picture and thumbnail locations from the item name in a record, or takes
 * both as given for local files. The picture's file name identifies the item.
 */
#include "Src/Services/PortraitMetaDataModel.h"

namespace {
std::string replacingAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is not itself replaced. The
    // searched text must not be empty, or the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

PortraitMetaDataModel::PortraitMetaDataModel(URL asset, URL thumb)
    : MetaDataModel(DataType::Portrait), assetUrl(std::move(asset)), thumbUrl(std::move(thumb)) {}

std::shared_ptr<PortraitMetaDataModel> PortraitMetaDataModel::make(const PropertyList::Dictionary& dict) {
    auto place = placeRecord(dict, DataType::Portrait);
    if (!place) return nullptr;
    // "Asset_12" gives "Asset_12.png" and "Thumb12.png" in the category folder. A name without
    // "Asset_" gives the same path for both.
    const std::string thumbName = replacingAll(place->itemName, "Asset_", "Thumb");
    std::shared_ptr<PortraitMetaDataModel> item(
        new PortraitMetaDataModel(place->categoryFolder.appendingPathComponent(place->itemName + ".png"),
                                  place->categoryFolder.appendingPathComponent(thumbName + ".png")));
    return finishRecord(std::move(item), dict, *place);
}

std::shared_ptr<PortraitMetaDataModel> PortraitMetaDataModel::make(const URL& assetUrl, const URL& thumbUrl,
                                                                   const std::optional<std::string>& categoryName) {
    std::shared_ptr<PortraitMetaDataModel> item(new PortraitMetaDataModel(assetUrl, thumbUrl));
    item->initLocal(categoryName);
    return item;
}

std::string PortraitMetaDataModel::fileName() const { return assetUrl.lastPathComponent(); }

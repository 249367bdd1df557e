/*
 * Works out where a spiral set's front, back and icon pictures will lie once its archive is
 * unpacked, or takes the three locations as given for local files. The locations are computed
 * without checking that the files exist.
 */
#include "Src/Services/SpiralMetaDataModel.h"

#include <algorithm>

namespace {
// Lower-cased, spaces as underscores: the prefix of the set's picture names.
std::string pictureBaseName(std::string name) {
    // Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8 characters
    // stay intact.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}
}  // namespace

SpiralMetaDataModel::SpiralMetaDataModel() : MetaDataModel(DataType::Spiral) {}

std::shared_ptr<SpiralMetaDataModel> SpiralMetaDataModel::make(const PropertyList::Dictionary& dict) {
    auto place = placeRecord(dict, DataType::Spiral);
    if (!place) return nullptr;
    std::shared_ptr<SpiralMetaDataModel> item(new SpiralMetaDataModel());
    const URL folder = place->categoryFolder.appendingPathComponent(place->itemName, true);
    // The folder keeps the item name as written, while the pictures use the converted form: "Neon
    // Wave" gives "Neon Wave/neon_wave_front.png". An archive must follow this naming for its
    // pictures to be found.
    const std::string base = pictureBaseName(place->itemName);
    item->fileUrl = place->categoryFolder.appendingPathComponent(place->itemName);
    item->frontImageUrl = folder.appendingPathComponent(base + "_front.png");
    item->backImageUrl = folder.appendingPathComponent(base + "_back.png");
    item->thumbUrl = folder.appendingPathComponent(base + "_icon.png");
    return finishRecord(std::move(item), dict, *place);
}

std::shared_ptr<SpiralMetaDataModel> SpiralMetaDataModel::make(const std::optional<URL>& frontImageUrl,
                                                               const std::optional<URL>& backImageUrl,
                                                               const std::optional<URL>& thumbUrl,
                                                               const std::optional<std::string>& categoryName) {
    std::shared_ptr<SpiralMetaDataModel> item(new SpiralMetaDataModel());
    item->frontImageUrl = frontImageUrl;
    item->backImageUrl = backImageUrl;
    item->thumbUrl = thumbUrl;
    item->initLocal(categoryName);
    return item;
}

// The icon's file name identifies the item; without an icon the name is empty.
std::string SpiralMetaDataModel::fileName() const { return thumbUrl ? thumbUrl->lastPathComponent() : std::string(); }

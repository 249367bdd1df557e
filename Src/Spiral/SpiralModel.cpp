/*
 * Wraps the file locations and group of one set behind getters, and builds that wrapper from a
 * catalogue item. The getters go through one check that stops the program when the data is absent,
 * while a single absent file or group is a normal empty value.
 */
#include "Src/Spiral/SpiralModel.h"

#include "Platform/Foundation/Log.h"
#include "Src/Services/SpiralMetaDataModel.h"

SpiralDataModel::SpiralDataModel(std::optional<URL> icon, std::optional<URL> front, std::optional<URL> back,
                                 std::optional<std::string> group)
    : iconImage(std::move(icon)), frontImage(std::move(front)), backImage(std::move(back)), type(std::move(group)) {}

SpiralModel::SpiralModel(std::shared_ptr<SpiralDataModel> data) : dataModel(std::move(data)) {}

std::shared_ptr<SpiralModel> SpiralModel::make(const SpiralMetaDataModel& item) {
    // Only locations are taken over and no picture is read here, so an item can be wrapped before
    // its files exist.
    return std::make_shared<SpiralModel>(
        std::make_shared<SpiralDataModel>(item.thumbUrl, item.frontImageUrl, item.backImageUrl, item.categoryName));
}

const SpiralDataModel& SpiralModel::requireData() const {
    if (!dataModel) fatalError("SpiralModel without its data model");
    return *dataModel;
}

std::optional<URL> SpiralModel::getIconImage() const { return requireData().iconImage; }
std::optional<URL> SpiralModel::getFrontImage() const { return requireData().frontImage; }
std::optional<URL> SpiralModel::getBackImage() const { return requireData().backImage; }
std::optional<std::string> SpiralModel::getType() const { return requireData().type; }

std::string SpiralModel::description() const {
    const auto& data = requireData();
    return "SpiralModel(" + data.type.value_or("no group") + ", " +
           (data.frontImage ? data.frontImage->lastPathComponent() : std::string("no front")) + ")";
}

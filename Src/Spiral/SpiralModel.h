#pragma once
// One spiral, border or wing set once its files are on disk: the icon, the picture in front
// of the person and the one behind it, and the set's group.

#include "Platform/Foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

class SpiralMetaDataModel;

class SpiralDataModel {
public:
    SpiralDataModel(std::optional<URL> iconImage, std::optional<URL> frontImage, std::optional<URL> backImage,
                    std::optional<std::string> type);
    virtual ~SpiralDataModel() = default;

    std::optional<URL> iconImage;
    std::optional<URL> frontImage;
    std::optional<URL> backImage;
    std::optional<std::string> type;
};

class SpiralModel {
public:
    explicit SpiralModel(std::shared_ptr<SpiralDataModel> dataModel);
    virtual ~SpiralModel() = default;
    // From a catalogue item, whatever its download state.
    static std::shared_ptr<SpiralModel> make(const SpiralMetaDataModel& item);

    std::shared_ptr<SpiralDataModel> dataModel;

    virtual std::optional<URL> getIconImage() const;
    virtual std::optional<URL> getFrontImage() const;
    virtual std::optional<URL> getBackImage() const;
    virtual std::optional<std::string> getType() const;
    std::string description() const;

private:
    const SpiralDataModel& requireData() const;
};

#pragma once
// An item of the Spiral kind: the layers in front of and behind the person, and an icon.

#include "Src/Services/MetaDataModel.h"

class SpiralMetaDataModel : public MetaDataModel {
public:
    std::optional<URL> fileUrl;  // remote items only: the item's folder in its category
    std::optional<URL> frontImageUrl;
    std::optional<URL> backImageUrl;
    std::optional<URL> thumbUrl;

    // From a database record; none when it makes no item (see MetaDataModel).
    static std::shared_ptr<SpiralMetaDataModel> make(const PropertyList::Dictionary& dict);
    // Files on disk or in the bundle; finished at once.
    static std::shared_ptr<SpiralMetaDataModel> make(const std::optional<URL>& frontImageUrl,
                                                     const std::optional<URL>& backImageUrl,
                                                     const std::optional<URL>& thumbUrl,
                                                     const std::optional<std::string>& categoryName);

    std::string fileName() const override;

private:
    SpiralMetaDataModel();
};

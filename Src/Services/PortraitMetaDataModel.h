#pragma once
// An item of the Portrait kind: a frame picture and its thumbnail.

#include "Src/Services/MetaDataModel.h"

class PortraitMetaDataModel : public MetaDataModel {
public:
    URL assetUrl;
    URL thumbUrl;

    // From a database record; none when it makes no item (see MetaDataModel).
    static std::shared_ptr<PortraitMetaDataModel> make(const PropertyList::Dictionary& dict);
    // Files on disk or in the bundle; finished at once.
    static std::shared_ptr<PortraitMetaDataModel> make(const URL& assetUrl, const URL& thumbUrl,
                                                       const std::optional<std::string>& categoryName);

    std::string fileName() const override;

private:
    PortraitMetaDataModel(URL asset, URL thumb);
};

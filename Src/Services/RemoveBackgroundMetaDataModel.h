#pragma once
// An item of the RemoveBackground kind: a replacement background picture.

#include "Src/Services/SinglePictureMetaDataModel.h"

class RemoveBackgroundMetaDataModel final
    : public SinglePictureMetaDataModel<RemoveBackgroundMetaDataModel, DataType::RemoveBackground> {
    friend class SinglePictureMetaDataModel<RemoveBackgroundMetaDataModel, DataType::RemoveBackground>;
    using SinglePictureMetaDataModel::SinglePictureMetaDataModel;
};

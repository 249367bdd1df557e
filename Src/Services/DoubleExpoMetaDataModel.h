#pragma once
// An item of the DoubleExpo kind: an overlay picture of the double exposure.

#include "Src/Services/SinglePictureMetaDataModel.h"

class DoubleExpoMetaDataModel final
    : public SinglePictureMetaDataModel<DoubleExpoMetaDataModel, DataType::DoubleExpo> {
    friend class SinglePictureMetaDataModel<DoubleExpoMetaDataModel, DataType::DoubleExpo>;
    using SinglePictureMetaDataModel::SinglePictureMetaDataModel;
};

#pragma once
// What an edit did, in the editing application's own format; stored beside the edit.

#include "Platform/Foundation/Data.h"

#include <memory>
#include <string>

class PHAdjustmentData {
public:
    PHAdjustmentData(std::string formatIdentifier, std::string formatVersion, Data data)
        : formatIdentifier_(std::move(formatIdentifier)), formatVersion_(std::move(formatVersion)), data_(std::move(data)) {}

    const std::string& formatIdentifier() const { return formatIdentifier_; }
    const std::string& formatVersion() const { return formatVersion_; }
    const Data& data() const { return data_; }

private:
    std::string formatIdentifier_;
    std::string formatVersion_;
    Data data_;
};

using PHAdjustmentDataRef = std::shared_ptr<PHAdjustmentData>;

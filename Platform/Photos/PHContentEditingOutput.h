#pragma once
// The result of an edit: the application writes a JPEG to renderedContentURL and sets the
// adjustment data, then hands the output to a change request of the asset.

#include "Platform/Foundation/URL.h"
#include "Platform/Photos/PHAdjustmentData.h"

#include <memory>
#include <string>

class PHContentEditingInput;

class PHContentEditingOutput {
public:
    // The rendered-content file lies in a fresh folder under the private temporary folder.
    explicit PHContentEditingOutput(const PHContentEditingInput& input);
    ~PHContentEditingOutput();
    PHContentEditingOutput(const PHContentEditingOutput&) = delete;
    PHContentEditingOutput& operator=(const PHContentEditingOutput&) = delete;

    const URL& renderedContentURL() const { return renderedContentURL_; }
    const PHAdjustmentDataRef& adjustmentData() const { return adjustmentData_; }
    void setAdjustmentData(PHAdjustmentDataRef data) { adjustmentData_ = std::move(data); }
    const std::string& assetIdentifier() const { return assetIdentifier_; }

private:
    std::string assetIdentifier_;
    std::string stagingFolder_;
    URL renderedContentURL_;
    PHAdjustmentDataRef adjustmentData_;
};

using PHContentEditingOutputRef = std::shared_ptr<PHContentEditingOutput>;

#pragma once
// Internal to Photos: the library folder. Assets are the picture and video files at its top
// level (hidden files ignored); an asset's identifier is derived from its file name, so it
// stays the same across runs. An edit never touches the original: the rendered picture and
// its adjustment data live in ".edits/<file name>/", and the asset then shows the rendered one.

#include "Platform/Photos/PHAdjustmentData.h"
#include "Platform/Photos/PHTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct PHAssetRecord {
    std::string localIdentifier;
    std::string fileName;
    PHAssetMediaType mediaType = PHAssetMediaType::unknown;
    double creationDate = 0;      // seconds since 1970
    double modificationDate = 0;  // of the original or, when later, of the edit
    bool hasAdjustments = false;
    // Changes whenever the original or its edit changes.
    std::string signature;
};

class PHLibraryStore {
public:
    explicit PHLibraryStore(std::string folder);

    const std::string& folder() const { return folder_; }
    static std::string identifierForFileName(const std::string& fileName);
    static PHAssetMediaType mediaTypeForFileName(const std::string& fileName);

    // The assets now in the folder, in file-name order.
    std::vector<PHAssetRecord> scan() const;
    std::optional<PHAssetRecord> find(const std::string& localIdentifier) const;

    std::string originalPath(const std::string& fileName) const;
    // The rendered edit when there is one, else the original.
    std::string displayPath(const std::string& fileName) const;
    std::optional<PHAdjustmentData> adjustmentData(const std::string& fileName) const;

    // Writes the bytes as a new file "IMG_<n>.<extension>"; its file name, or none.
    std::optional<std::string> addFile(const Data& bytes, const std::string& extension, std::string* error);
    // Stores the rendered file and the adjustment data as the asset's current edit.
    bool commitEdit(const std::string& fileName, const PHAdjustmentData& adjustment, const std::string& renderedPath,
                    std::string* error);
    // Forgets the edit of a file that has gone.
    void removeEdit(const std::string& fileName);

private:
    std::string editFolder(const std::string& fileName) const;
    std::string renderedPath(const std::string& fileName) const;
    std::string adjustmentPath(const std::string& fileName) const;

    std::string folder_;
    std::mutex addMutex_;
};

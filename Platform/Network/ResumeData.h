#pragma once
// The bytes a download can resume from: where it came from, the partial file, how much
// of it is good, and the validators that tell whether the server still has the same file.
// Internal to the HTTP client: callers store and hand back the bytes unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include "Platform/Foundation/Data.h"

struct ResumeData {
    std::string url;
    std::string partialFile;
    std::int64_t offset = 0;
    // Length of the whole file as the server announced it; -1 when it did not.
    std::int64_t totalLength = -1;
    std::string etag;
    std::string lastModified;
    double timeoutInterval = 60.0;

    Data encoded() const;
    // None when the bytes are not resume data of this client.
    static std::optional<ResumeData> decode(const Data& bytes);
};

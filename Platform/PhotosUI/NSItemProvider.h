#pragma once
// Hands out a picked file by content type. A file representation is a temporary copy that
// is valid only while the completion runs, as on the platform; answers come on a global
// queue.

#include "Platform/Foundation/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class NSItemProvider : public std::enable_shared_from_this<NSItemProvider> {
public:
    using FileHandler = std::function<void(const std::optional<URL>& url, const std::optional<std::string>& error)>;

    explicit NSItemProvider(std::string filePath) : filePath_(std::move(filePath)) {}

    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    void loadFileRepresentation(const std::string& typeIdentifier, FileHandler completion);

    const std::string& filePath() const { return filePath_; }

private:
    std::string filePath_;
};

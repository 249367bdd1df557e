#pragma once
// Content types as far as the pickers need them: pictures and movies, their identifier
// texts and the file extensions that conform to them. Header-only, so that UIKit can use
// it without a link dependency.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

class UTType {
public:
    static const UTType& image() {
        static const UTType type("public.image", {"jpeg", "jpg", "jpe", "jfif", "png", "heic", "heif", "avif", "gif",
                                                  "bmp", "tiff", "tif", "webp"});
        return type;
    }
    static const UTType& movie() {
        static const UTType type("public.movie", {"mov", "mp4", "m4v", "avi", "mkv", "webm"});
        return type;
    }

    const std::string& identifier() const { return identifier_; }
    // The first of the conforming extensions.
    const std::string& preferredFilenameExtension() const { return extensions_.front(); }
    // Case-insensitive, without the dot.
    bool conformsExtension(std::string extension) const {
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::find(extensions_.begin(), extensions_.end(), extension) != extensions_.end();
    }
    bool operator==(const UTType& other) const { return identifier_ == other.identifier_; }

private:
    UTType(std::string identifier, std::vector<std::string> extensions)
        : identifier_(std::move(identifier)), extensions_(std::move(extensions)) {}

    std::string identifier_;
    std::vector<std::string> extensions_;
};

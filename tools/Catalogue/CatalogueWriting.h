/*
 * Pictures pass through here as in-memory bytes: encode compresses a matrix, and the result goes
 * either to save, which writes it unchanged, or to pack, which stores it under a name in a new
 * zip. Both writers create the parent folder first, and pack ends the whole program with status 1
 * when adding or closing fails.
 */
#pragma once
// What the catalogue generators share: encoding pictures, writing files, the archive
// password setting and packing password-protected archives.

#include "Platform/Zip/ZipWriter.h"
#include "tools/ArchivePassword.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace catalogue {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline Bytes encode(const cv::Mat& image, const std::string& extension) {
    Bytes bytes;
    std::vector<int> options;
    // PNG level 9 costs time but no picture quality; other extensions keep OpenCV's defaults.
    if (extension == ".jpg") options = {cv::IMWRITE_JPEG_QUALITY, 82};
    if (extension == ".png") options = {cv::IMWRITE_PNG_COMPRESSION, 9};
    cv::imencode(extension, image, bytes, options);
    return bytes;
}

inline void save(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline void pack(const fs::path& archive, const std::vector<std::pair<std::string, Bytes>>& entries,
                 const std::string& password) {
    fs::create_directories(archive.parent_path());
    ZipWriter zip(archive.string());
    for (const auto& [name, bytes] : entries)
        if (!zip.addFile(name, bytes, password)) std::exit(1);
    if (!zip.close()) std::exit(1);
}

}  // namespace catalogue

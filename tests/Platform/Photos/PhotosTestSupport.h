#pragma once
// Each test gets its own library folder in the temporary home, full access, and pictures
// of one colour made in code.

#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class PhotosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static UIImageRef solidImage(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Writes a PNG of one colour into the library folder behind the library's back.
    std::string addFile(const std::string& name, int width, int height, std::uint8_t red);
    PHAssetRef assetNamed(const std::string& name) const;
    std::string pathOf(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

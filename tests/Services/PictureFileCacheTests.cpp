// The content picture cache: its size limit read from the header, and one decode per file version.
#include "Src/Services/PictureFileCache.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The cast to size_t comes before the multiplication, so the whole product is computed in that
// type. With four bytes per pixel, a 4096 by 2 picture takes 32768 bytes, each one 255.
UIImageRef solidPicture(int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4, 255);
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

// The limit of 4096 applies to width and height alike: 4096 passes, while 4097 on either side is
// refused. The header still yields the true size of a refused picture, so the size query and the
// refusal are checked apart.
TEST(PictureFileCacheTest, PicturesWiderThanTheLimitAreRefusedFromTheirHeader) {
    const fs::path folder = fs::path(std::getenv("BRELLUM_HOME")) / "cache";
    fs::create_directories(folder);
    struct Case {
        int width, height;
        bool readable;
    };
    for (const Case& c : {Case{4096, 2, true}, Case{4097, 2, false}, Case{2, 4097, false}}) {
        auto png = CGImageCodec::encodePNG(*solidPicture(c.width, c.height)->cgImage());
        ASSERT_TRUE(png);
        const fs::path file = folder / ("wide" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the cache opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
        auto size = PictureFileCache::pictureSizeOfFile(file.string());
        ASSERT_TRUE(size);
        EXPECT_EQ(size->first, c.width);
        EXPECT_EQ(size->second, c.height);
        EXPECT_EQ(PictureFileCache(1 << 26).picture(URL::fileURL(file.string())) != nullptr, c.readable) << file;
    }
}

TEST(PictureFileCacheTest, APictureIsDecodedOnceUntilItsFileChanges) {
    const fs::path file = fs::path(std::getenv("BRELLUM_HOME")) / "cached.png";
    // Rewrites the same path, so only the file's content and attributes can tell the cache that
    // the picture is new.
    const auto write = [&](int side) {
        auto png = CGImageCodec::encodePNG(*solidPicture(side, side)->cgImage());
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(png->data()), png->size());
    };
    write(8);
    PictureFileCache cache(1 << 20);
    auto first = cache.picture(URL::fileURL(file.string()));
    // Compares the handles, not the pixels: a second decode would give an equal picture but a
    // different object, and fail here.
    EXPECT_EQ(cache.picture(URL::fileURL(file.string())), first);
    write(9);
    auto replaced = cache.picture(URL::fileURL(file.string()));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->size().width, 9);
}

}  // namespace

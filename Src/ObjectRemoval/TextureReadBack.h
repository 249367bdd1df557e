#pragma once
// Reads a canvas texture back into a picture through memory made ready on a worker: a fresh
// 12 MB bitmap otherwise pays a page fault for every 4 KiB on the main thread, at the very
// frame a finger lifts.

#include "Platform/UIKit/UIImage.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MTLTexture;

class TextureReadBack {
public:
    // The texture's pixels as an upright picture of scale 1, the same pixels toUIImage gives.
    UIImageRef read(const MTLTexture& texture);
    // Readies `count` buffers for textures of this size on a worker.
    void prepare(std::size_t width, std::size_t height, std::size_t count);

private:
    std::vector<std::uint8_t> take(std::size_t bytes);

    struct Spares {
        std::mutex lock;
        std::vector<std::vector<std::uint8_t>> ready;
        std::size_t pending = 0;
    };
    std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
    std::size_t wanted_ = 0;
};

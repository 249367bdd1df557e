#pragma once
// A buffer: bytes in CPU memory shared with the shaders.

#include <cstddef>
#include <cstdint>
#include <vector>

class MTLBuffer {
public:
    MTLBuffer(const void* bytes, std::size_t length);
    explicit MTLBuffer(std::size_t length);

    void* contents() { return bytes_.data(); }
    const void* contents() const { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

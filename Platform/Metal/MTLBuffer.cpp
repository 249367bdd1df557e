/*
 * Allocates a buffer's zero-filled bytes and copies the caller's data in when given.
 */
#include "Platform/Metal/MTLBuffer.h"

#include <cstring>

MTLBuffer::MTLBuffer(const void* bytes, std::size_t length) : bytes_(length) {
    if (length > 0 && bytes != nullptr) std::memcpy(bytes_.data(), bytes, length);
}

MTLBuffer::MTLBuffer(std::size_t length) : bytes_(length) {}

// Whether a JPEG's scans carry enough entropy-coded data for the blocks its frame promises.
// Past the end of a scan's data the decoder makes up zeros, so a few bytes under a huge frame
// would still be built out in full. What each block must cost is counted only where it is provable.
#include "Platform/CoreGraphics/CGImageFormats.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace CGImageFormats {

namespace {

struct Component {
    std::uint8_t id = 0;
    std::uint32_t h = 1, v = 1;
    std::uint64_t blocksWide = 0, blocksHigh = 0;
    bool coded = false;
};

struct Frame {
    bool decodable = false;  // lossless and hierarchical frames the decoder refuses by itself
    bool progressive = false, arithmetic = false;
    std::uint64_t mcusWide = 0, mcusHigh = 0;
    std::vector<Component> components;
};

std::uint32_t bigEndian16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Sizes as the decoder derives them: a component's own blocks for a scan of it alone, whole MCUs
// of the largest sampling factors for an interleaved scan.
bool readFrame(std::uint8_t marker, const std::uint8_t* data, std::size_t size, Frame& frame) {
    if (size < 6) return false;
    const std::uint32_t height = bigEndian16(data + 1), width = bigEndian16(data + 3), count = data[5];
    if (width == 0 || height == 0 || count == 0 || size < 6 + 3 * std::size_t(count)) return false;
    std::uint32_t hMax = 1, vMax = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* c = data + 6 + 3 * i;
        Component component;
        component.id = c[0];
        component.h = c[1] >> 4;
        component.v = c[1] & 15;
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return false;
        hMax = std::max(hMax, component.h);
        vMax = std::max(vMax, component.v);
        frame.components.push_back(component);
    }
    for (Component& component : frame.components) {
        component.blocksWide = ceilDiv(std::uint64_t(width) * component.h, 8ull * hMax);
        component.blocksHigh = ceilDiv(std::uint64_t(height) * component.v, 8ull * vMax);
    }
    frame.mcusWide = ceilDiv(width, 8ull * hMax);
    frame.mcusHigh = ceilDiv(height, 8ull * vMax);
    frame.decodable = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
    frame.progressive = marker == 0xC2 || marker == 0xCA;
    frame.arithmetic = marker >= 0xC9;
    return true;
}

// The fewest bits the scan's blocks can be coded in. A sequential Huffman block needs a DC code and
// either an end-of-block code or a coded last coefficient, each at least one bit; a progressive DC
// scan at least one bit a block. Progressive AC scans may cover thousands of blocks with a single
// end-of-band run, and an arithmetic coder may code a flat picture in almost nothing (running into
// the next marker is legal there): they prove nothing.
std::optional<std::uint64_t> leastBitsOfScan(Frame& frame, const std::uint8_t* data, std::size_t size) {
    if (size < 1) return std::nullopt;
    const std::size_t count = data[0];
    if (count < 1 || count > 4 || size < 1 + 2 * count + 3) return std::nullopt;
    const bool dcScan = data[1 + 2 * count] == 0;
    // Every component needs a scan that codes its DC terms first: without one it has no picture data.
    // A sequential decoder codes them whatever the scan's spectral range says.
    const bool codesDC = !frame.progressive || (dcScan && (data[3 + 2 * count] >> 4) == 0);
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = nullptr;
        for (Component& c : frame.components)
            if (c.id == data[1 + 2 * i]) component = &c;
        if (component == nullptr) return std::nullopt;
        component->coded |= codesDC;
        blocks += count == 1 ? component->blocksWide * component->blocksHigh
                             : frame.mcusWide * frame.mcusHigh * component->h * component->v;
    }
    if (frame.arithmetic) return 0;
    if (!frame.progressive) return 2 * blocks;
    return dcScan ? blocks : 0;
}

// The entropy-coded bytes from `at` to the next marker, leaving `at` on it: a stuffed FF 00 holds
// one byte of data, restart markers and fill bytes none.
std::uint64_t scanDataBytes(const std::uint8_t* bytes, std::size_t count, std::size_t& at) {
    std::uint64_t data = 0;
    while (at < count) {
        const void* found = std::memchr(bytes + at, 0xFF, count - at);
        const std::size_t marker =
            found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes) : count;
        data += marker - at;
        at = marker;
        if (at + 1 >= count) break;
        const std::uint8_t next = bytes[at + 1];
        if (next == 0x00)
            ++data, at += 2;
        else if (next >= 0xD0 && next <= 0xD7)
            at += 2;
        else if (next == 0xFF)
            ++at;
        else
            break;
    }
    return data;
}

}  // namespace

bool jpegDataCanFill(const std::uint8_t* bytes, std::size_t count) {
    std::optional<Frame> frame;
    std::size_t at = 2;
    while (at + 2 <= count) {
        if (bytes[at] != 0xFF) {
            // Stray bytes between segments: the decoder skips to the next marker, and so do we.
            const void* found = std::memchr(bytes + at, 0xFF, count - at);
            if (found == nullptr) break;
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9) break;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > count) break;
        const std::size_t length = bigEndian16(bytes + at + 2);
        if (length < 2 || length > count - at - 2) break;
        const std::uint8_t* data = bytes + at + 4;
        at += 2 + length;
        if (isJPEGStartOfFrame(marker) && !frame) {
            frame.emplace();
            if (!readFrame(marker, data, length - 2, *frame)) return false;
            if (!frame->decodable) return true;
        }
        if (marker != 0xDA) continue;
        // A scan before the frame, or of a component the frame lacks: the decoder fails on it too.
        if (!frame) return false;
        const auto leastBits = leastBitsOfScan(*frame, data, length - 2);
        if (!leastBits) return false;
        // Refused below half the least only: a flat picture coded with fitted tables sits right on it.
        if (scanDataBytes(bytes, count, at) * 8 * 2 < *leastBits) return false;
    }
    if (!frame) return false;
    for (const Component& component : frame->components)
        if (!component.coded) return false;
    return true;
}

}  // namespace CGImageFormats

/*
 * Blends rows of four-byte pixels in integer arithmetic: two pictures mixed by a mask's red byte,
 * or an overlay screened into a person by the person's alpha. Rows are cut into groups, with
 * uniform mask or alpha values handled as a block and leftover pixels done singly. The mix and the
 * fade first offer their pixels to the AVX2 rows when the processor has them and the shared switch
 * permits. The fade then passes what those rows decline, piece by piece, through the same
 * screening code that serves unfaded overlays. Vector and scalar divisions by 255 round alike, so
 * a group boundary leaves no seam.
 */
#include "Src/Rendering/Shaders/CompositeRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Src/Rendering/Shaders/CompositeRowsWide.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

namespace shader {

#if defined(__x86_64__)
bool compositeRowsWideAvailable() {
    // The static local asks the processor once, on the first call, and later rows reuse the
    // answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

namespace {

std::atomic<bool> wideRowsAllowed{true};

typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
// Lanes must be unsigned: a product of two bytes reaches 65025, beyond a signed 16-bit lane.
typedef std::uint16_t Words8 __attribute__((vector_size(16)));

// Two pixels' channels, one per 16-bit lane.
inline Words8 widen(const std::uint8_t* p) {
    Bytes8 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return __builtin_convertvector(bytes, Words8);
}

// Keeps the low byte of each lane without saturating, so callers must bring every lane to 0-255
// first.
inline void narrow(Words8 words, std::uint8_t* p) {
    const Bytes8 bytes = __builtin_convertvector(words, Bytes8);
    std::memcpy(p, &bytes, sizeof bytes);
}

// x / 255 rounded half up, exact for x <= 65152.
inline Words8 over255(Words8 x) {
    x += 127;
    // For 382 the sum is 509 + 1 + 1 = 511, giving 1; for 383 it is 510 + 1 + 1 = 512, giving 2.
    // Above 65152 the sum would wrap past 16 bits.
    return (x + 1 + (x >> 8)) >> 8;
}

inline unsigned over255(unsigned x) { return (x + 127) / 255; }

// The red byte of each of four pixels, all equal to value.
inline bool allRed(const std::uint8_t* p, std::uint8_t value) {
    return p[2] == value && p[6] == value && p[10] == value && p[14] == value;
}

inline bool allAlpha(const std::uint8_t* p, std::uint8_t value) {
    return p[3] == value && p[7] == value && p[11] == value && p[15] == value;
}

void mixTwo(const std::uint8_t* photo, const std::uint8_t* blurred, const std::uint8_t* mask, std::uint8_t* out) {
    const Words8 m = widen(mask);
    // Lanes 2 and 6 are the two pixels' red bytes, each spread over its own four channels. The two
    // weights add up to 255, so the sum stays within 65025, as over255 needs. Photo 200, blurred
    // 100 and mask 51 give 45900 / 255 = 180.
    const Words8 weight = __builtin_shufflevector(m, m, 2, 2, 2, 2, 6, 6, 6, 6);
    narrow(over255(widen(photo) * (255 - weight) + widen(blurred) * weight), out);
}

void screenTwo(const std::uint8_t* person, const std::uint8_t* overlay, std::uint8_t* out) {
    const Words8 p = widen(person), o = widen(overlay);
    // The result cannot leave 0-255, so narrow loses nothing: 200 and 100 give 300 - 78 = 222.
    narrow(p + o - over255(p * o), out);
}

const Bytes16 kOpaque = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

inline void setOpaque(std::uint8_t* out) {
    Bytes16 bytes;
    std::memcpy(&bytes, out, sizeof bytes);
    bytes |= kOpaque;
    std::memcpy(out, &bytes, sizeof bytes);
}

void screenPixel(const std::uint8_t* person, const std::uint8_t* overlay, std::uint8_t* out, PixelBlend between) {
    if (person[3] == 0) {
        out[0] = overlay[0], out[1] = overlay[1], out[2] = overlay[2], out[3] = 255;
    } else if (person[3] == 255) {
        for (int c = 0; c < 3; ++c)
            out[c] = std::uint8_t(person[c] + overlay[c] - over255(unsigned(person[c]) * overlay[c]));
        out[3] = 255;
    } else {
        // Alphas 1 to 254 land here, and the callback has to write all four bytes, alpha included.
        between(person, overlay, out);
    }
}

}  // namespace

void allowWideCompositeRows(bool allowed) { wideRowsAllowed = allowed; }

void mixByMaskRow(const std::uint8_t* photo, const std::uint8_t* blurred, const std::uint8_t* mask, std::uint8_t* out,
                  int count) {
    int i = 0;
    if (wideRowsAllowed && compositeRowsWideAvailable()) {
        // A count of 21 sends 16 pixels to the wide row, 4 to the next loop and 1 to the last.
        i = count / 8 * 8;
        mixByMaskRowWide(photo, blurred, mask, out, i);
    }
    for (; i + 4 <= count; i += 4) {
        const std::size_t at = std::size_t(i) * 4;
        // Most of a mask is the person or the background: a plain copy of one picture.
        if (allRed(mask + at, 0)) {
            std::memcpy(out + at, photo + at, 16);
        } else if (allRed(mask + at, 255)) {
            std::memcpy(out + at, blurred + at, 16);
        } else {
            mixTwo(photo + at, blurred + at, mask + at, out + at);
            mixTwo(photo + at + 8, blurred + at + 8, mask + at + 8, out + at + 8);
        }
    }
    for (; i < count; ++i) {
        const std::size_t at = std::size_t(i) * 4;
        const unsigned m = mask[at + 2];
        for (int c = 0; c < 4; ++c)
            out[at + c] = std::uint8_t(over255(photo[at + c] * (255 - m) + blurred[at + c] * m));
    }
}

void screenByPersonRow(const std::uint8_t* person, const std::uint8_t* overlay, std::uint8_t* out, int count,
                       PixelBlend between) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::size_t at = std::size_t(i) * 4;
        if (allAlpha(person + at, 0)) {
            std::memcpy(out + at, overlay + at, 16);
            // The overlay's own alpha may be below 255, notably after fading, which scales all
            // four channels.
            setOpaque(out + at);
        } else if (allAlpha(person + at, 255)) {
            screenTwo(person + at, overlay + at, out + at);
            screenTwo(person + at + 8, overlay + at + 8, out + at + 8);
            setOpaque(out + at);
        } else {
            // One differing alpha sends the whole group here, where each pixel picks its own case.
            for (int j = 0; j < 4; ++j)
                screenPixel(person + at + j * 4, overlay + at + j * 4, out + at + j * 4, between);
        }
    }
    for (; i < count; ++i) screenPixel(person + i * 4, overlay + i * 4, out + i * 4, between);
}

void fadeAndScreenRow(const std::uint8_t* person, const std::uint8_t* placed, std::uint8_t* canvas,
                      std::uint8_t* screen, int count, float opacity, PixelBlend between) {
    const bool wide = wideRowsAllowed && compositeRowsWideAvailable();
    constexpr int kPiece = 64;  // pixels faded at a time, into a buffer that stays in the first cache
    std::uint8_t faded[kPiece * 4];
    for (int i = 0; i < count;) {
        // Eight pixels at a time up to a soft person edge, which the piece after it takes.
        if (wide)
            i += fadeAndScreenRowWide(person + i * 4, placed + i * 4, canvas + i * 4, screen ? screen + i * 4 : nullptr,
                                      (count - i) / 8 * 8, opacity);
        // With wide rows on, only the eight pixels that stopped them are done here before the loop
        // tries them again. A tail shorter than eight makes the wide count 0 and also ends up
        // here.
        const int n = std::min(wide ? 8 : kPiece, count - i);
        // The wide row may have finished the row, leaving nothing for a piece.
        if (n <= 0) break;
        const std::size_t at = std::size_t(i) * 4;
        // Fading into a separate buffer lets canvas be the same memory as placed: the piece's
        // overlay bytes are all read before any are overwritten.
        scaleBytes(placed + at, faded, n * 4, opacity);
        screenByPersonRow(person + at, faded, canvas + at, n, between);
        if (screen) std::memcpy(screen + at, canvas + at, std::size_t(n) * 4);
        i += n;
    }
}

}  // namespace shader

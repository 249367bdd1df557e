/*
 * Turns the first frame of a GIF into RGBA pixels by letting giflib pull bytes from memory through
 * a callback. decodeGIF walks the records up to the first image, noting the transparent index on
 * the way, reads the frame's palette indices, then paints them onto a clear canvas of the screen's
 * size. giflib reads strictly forwards, so records, image description and lines must be taken in
 * file order. A failure at any of these steps gives a null image, not a partial one.
 */
#include "Platform/CoreGraphics/CGImageFormats.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace CGImageFormats {

namespace {

// A read position over bytes it does not own; at stays within count, which readBytes relies on
// when it subtracts.
struct Reader {
    const std::uint8_t* bytes;
    std::size_t count;
    std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* into, int wanted) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    // A negative request becomes zero instead of a huge unsigned size. Near the end fewer bytes
    // are returned than wanted, which giflib takes as a read error.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), reader->count - reader->at);
    std::memcpy(into, reader->bytes + reader->at, length);
    reader->at += length;
    return static_cast<int>(length);
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

}  // namespace

CGImageRef decodeGIF(const std::uint8_t* bytes, std::size_t count) {
    // Declared before the handle so that it outlives it: giflib keeps this pointer as its
    // UserData.
    Reader reader{bytes, count};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readBytes, &error));
    if (!gif) return nullptr;
    const int width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0 || std::uint64_t(width) * height > kMaxPixels) return nullptr;
    // Pixel indices are unsigned, so -1 matches none of them and means no transparency.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) return nullptr;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return nullptr;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control;
                // The first byte of the block is its length, hence block + 1. If several control
                // blocks precede the image, the last valid one counts.
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The remaining sub-blocks have to be read even though they are not used, or the next
            // record would be looked for in the middle of this extension.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return nullptr;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        // Fills gif->Image and prepares the decompression, so it comes before both the frame's
        // fields and its lines are read.
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return nullptr;
        break;
    }
    // The first frame, placed on the logical screen; what it leaves uncovered is transparent.
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    // The frame has its own size, which may exceed the screen's, so the budget is applied to it
    // separately.
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 ||
        std::uint64_t(frame.Width) * frame.Height > kMaxPixels)
        return nullptr;
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width) * frame.Height);
    // Interlaced lines come in four passes; for a height of 10 they are 0 8, 4, 2 6, then 1 3 5 7
    // 9. Storing each at its final place lets the painting below ignore the order.
    if (frame.Interlace) {
        static const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < frame.Height; y += steps[pass])
                if (DGifGetLine(gif.get(), &indices[static_cast<std::size_t>(y) * frame.Width], frame.Width) == GIF_ERROR)
                    return nullptr;
    } else {
        for (int y = 0; y < frame.Height; ++y)
            if (DGifGetLine(gif.get(), &indices[static_cast<std::size_t>(y) * frame.Width], frame.Width) == GIF_ERROR)
                return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < frame.Height; ++y) {
        const int row = frame.Top + y;
        if (row < 0 || row >= height) continue;
        for (int x = 0; x < frame.Width; ++x) {
            const int column = frame.Left + x;
            const int index = indices[static_cast<std::size_t>(y) * frame.Width + x];
            // Pixels off the screen are dropped: with Left 90 on a screen 100 wide, only the first
            // ten columns land. An index beyond the palette stays clear instead of reading past
            // the colour table.
            if (column < 0 || column >= width || index == transparent || index >= colours->ColorCount) continue;
            const GifColorType& colour = colours->Colors[index];
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(row) * width + column) * 4];
            out[0] = colour.Red;
            out[1] = colour.Green;
            out[2] = colour.Blue;
            // Alpha is either 0 or 255 here, so the colours are the same premultiplied or not.
            out[3] = 255;
        }
    }
    return CGImage::create(width, height, std::move(pixels));
}

}  // namespace CGImageFormats

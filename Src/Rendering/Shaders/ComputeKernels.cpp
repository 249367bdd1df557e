// Whole-texture kernels: overlay tint, inversion, cut-outs and the inpainting blend.
// Every kernel ignores the threads of the grid that lie outside its output texture.

#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Platform/Metal/MTLLibrary.h"
#include "Src/Rendering/TextureRegion.h"

using namespace shader;

namespace {

constexpr std::uint32_t kOverlayBatch = 256;

// The columns [x0, x1) of row y that lie inside the output; false when none do.
bool clipRow(const MTLTexture* output, std::uint32_t y, std::uint32_t& x0, std::uint32_t& x1) {
    if (output == nullptr || y >= output->height()) return false;
    x1 = std::min<std::uint32_t>(x1, static_cast<std::uint32_t>(output->width()));
    return x0 < x1;
}

bool allBGRA8(std::initializer_list<const MTLTexture*> textures) {
    for (const MTLTexture* t : textures)
        if (t->pixelFormat() != MTLPixelFormat::bgra8Unorm) return false;
    return true;
}

// With a region (x, y, width, height in pixels) bound in buffer `index`, the grid covers that region
// alone: row y and columns [x0, x1) of the grid become the region's pixels; false when they lie
// outside it. Without one the grid is the output.
bool placeInRegion(const MTLComputeArguments& args, int index, std::uint32_t& y, std::uint32_t& x0, std::uint32_t& x1) {
    if (args.lengths[index] < sizeof(TextureRegion)) return true;
    const TextureRegion region = bufferValue<TextureRegion>(args.buffers[index]);
    if (y >= region.height) return false;
    x1 = std::min(x1, region.width);
    if (x0 >= x1) return false;
    y += region.y, x0 += region.x, x1 += region.x;
    return true;
}

// One row of BGRA bytes: the mask's red weighs the tint against the picture. Plain arrays and
// no per-pixel branch, so the compiler vectorises the channels; the output may be the picture.
void overlayRow(const std::uint8_t* p, const std::uint8_t* m, std::uint8_t* o, std::uint32_t count,
                const simd_float4& color) {
    const float tintBytes[4] = {color.z * 255, color.y * 255, color.x * 255, 255};
    const float alpha = color.w / 255.0f;
    std::uint8_t in[4 * kOverlayBatch], out[4 * kOverlayBatch];
    float weight[kOverlayBatch];
    for (std::uint32_t start = 0; start < count; start += kOverlayBatch) {
        const std::uint32_t n = std::min<std::uint32_t>(kOverlayBatch, count - start);
        std::memcpy(in, p + start * 4, n * 4);
        for (std::uint32_t i = 0; i < n; ++i) weight[i] = alpha * m[(start + i) * 4 + 2];
        for (std::uint32_t i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c)
                out[i * 4 + c] =
                    static_cast<std::uint8_t>(in[i * 4 + c] + (tintBytes[c] - in[i * 4 + c]) * weight[i] + 0.5f);
        std::memcpy(o + start * 4, out, n * 4);
    }
}

// Lays the colour over the picture at the colour's alpha, weighted by the mask's grey level.
// Buffer 1 may hold the region to redo, which the grid then covers alone.
void overlayDrawer(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    MTLTexture* output = args.textures[2];
    const MTLTexture* picture = args.textures[0];
    const MTLTexture* mask = args.textures[1];
    if (!placeInRegion(args, 1, y, x0, x1) || !clipRow(output, y, x0, x1) || !picture || !mask) return;
    const simd_float4 color = bufferValue<simd_float4>(args.buffers[0]);
    const simd_float4 tint{color.x, color.y, color.z, 1};
    const bool sameRows = y < picture->height() && y < mask->height() && x1 <= picture->width() && x1 <= mask->width();
    if (sameRows && allBGRA8({picture, mask, output})) {
        // Byte rows straight through: B, G, R, A of the picture, the mask's red as the weight.
        overlayRow(picture->row(y) + x0 * 4, mask->row(y) + x0 * 4, output->row(y) + x0 * 4, x1 - x0, color);
        return;
    }
    for (std::uint32_t x = x0; x < x1; ++x) {
        const float weight = color.w * mask->read(x, y).x;
        output->write(mix(picture->read(x, y), tint, weight), x, y);
    }
}

// Inverts the colour and keeps alpha; premultiplied, so the inverse of c is alpha - c.
void imageInverter(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    MTLTexture* output = args.textures[1];
    if (!clipRow(output, y, x0, x1) || !args.textures[0]) return;
    for (std::uint32_t x = x0; x < x1; ++x) {
        const simd_float4 c = args.textures[0]->read(x, y);
        output->write({c.w - c.x, c.w - c.y, c.w - c.z, c.w}, x, y);
    }
}

// One row of BGRA bytes scaled by the mask's red (or its inverse); premultiplied, so all four
// channels scale alike. Integer arithmetic over plain arrays, which the compiler vectorises.
void maskRow(const std::uint8_t* p, const std::uint8_t* m, std::uint8_t* o, std::uint32_t count, bool keepWhite) {
    std::uint16_t weight[kOverlayBatch];
    for (std::uint32_t start = 0; start < count; start += kOverlayBatch) {
        const std::uint32_t n = std::min<std::uint32_t>(kOverlayBatch, count - start);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint16_t red = m[(start + i) * 4 + 2];
            weight[i] = keepWhite ? red : static_cast<std::uint16_t>(255 - red);
        }
        for (std::uint32_t i = 0; i < n * 4; ++i) {
            // v × w ÷ 255, rounded: exact for bytes.
            const std::uint32_t t = p[start * 4 + i] * weight[i / 4] + 128u;
            o[start * 4 + i] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
        }
    }
}

// Scales the picture by the mask's grey level (or its inverse): grey edges become soft edges.
// Buffer 0 may hold the region to redo, which the grid then covers alone.
void maskPicture(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, bool keepWhite) {
    MTLTexture* output = args.textures[2];
    const MTLTexture* picture = args.textures[0];
    const MTLTexture* mask = args.textures[1];
    if (!placeInRegion(args, 0, y, x0, x1) || !clipRow(output, y, x0, x1) || !picture || !mask) return;
    const bool sameRows = y < picture->height() && y < mask->height() && x1 <= picture->width() && x1 <= mask->width();
    if (sameRows && allBGRA8({picture, mask, output})) {
        maskRow(picture->row(y) + x0 * 4, mask->row(y) + x0 * 4, output->row(y) + x0 * 4, x1 - x0, keepWhite);
        return;
    }
    for (std::uint32_t x = x0; x < x1; ++x) {
        const float m = mask->read(x, y).x;
        output->write(picture->read(x, y) * (keepWhite ? m : 1 - m), x, y);
    }
}

void backgroundEraseDrawer(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    maskPicture(args, y, x0, x1, true);
}

void imageMaskingDrawer(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    maskPicture(args, y, x0, x1, false);
}

// The inpainted picture where the mask is white, the original where black, mixed in between.
void inpaintingBlend(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    MTLTexture* output = args.textures[3];
    if (!clipRow(output, y, x0, x1) || !args.textures[0] || !args.textures[1] || !args.textures[2]) return;
    for (std::uint32_t x = x0; x < x1; ++x) {
        const float m = args.textures[2]->read(x, y).x;
        output->write(mix(args.textures[0]->read(x, y), args.textures[1]->read(x, y), m), x, y);
    }
}

MTLShaderRegistration overlayRegistration("overlayDrawer", overlayDrawer);
MTLShaderRegistration inverterRegistration("imageInverter", imageInverter);
MTLShaderRegistration eraseRegistration("backgroundEraseDrawer", backgroundEraseDrawer);
MTLShaderRegistration maskingRegistration("imageMaskingDrawer", imageMaskingDrawer);
MTLShaderRegistration blendRegistration("InpaintingBlendDrawer", inpaintingBlend);

}  // namespace

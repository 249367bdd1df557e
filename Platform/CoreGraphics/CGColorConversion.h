#pragma once
// The conversion of decoded colours into sRGB, the colours the app works in, through Little CMS:
// from an ICC profile a file embeds, or from primaries and a transfer curve (HEIF's nclx). A
// profile that is broken, hostile, of the wrong colour model or sRGB itself gives no conversion,
// so the picture is read as sRGB, unchanged. One conversion may serve several threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/CoreGraphics/CGImage.h"

class CGColorConversion {
public:
    // What the file's pixels hold: a grey profile only fits grey pixels, an RGB one colour pixels,
    // a CMYK one inks (0 no ink, 255 full).
    enum class Model { rgb, grey, cmyk };
    // Bits a channel of the pixels converted; CMYK converts at eight.
    enum class Depth { eight, sixteen };
    // CIE xy chromaticities.
    struct Primaries {
        double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
    };

    // Larger profiles are refused before Little CMS reads them.
    static constexpr std::size_t kMaxProfileBytes = 8u << 20;

    static std::unique_ptr<const CGColorConversion> fromICC(const std::uint8_t* profile, std::size_t count, Model model,
                                                            Depth depth = Depth::eight);
    // transferCharacteristics is the ITU-T H.273 code; curves other than sRGB, BT.709/601/2020,
    // gamma 2.2, gamma 2.8 and linear (PQ, HLG, ...) are taken as sRGB's.
    static std::unique_ptr<const CGColorConversion> fromPrimaries(const Primaries& primaries, int transferCharacteristics);

    Model model() const { return model_; }
    Depth depth() const { return depth_; }

    // For eight bits of RGB or grey: straight (unpremultiplied) RGBA rows, converted in place; alpha is kept.
    void convertStraight(std::uint8_t* rgba, int width, int height, std::size_t bytesPerRow) const;
    // A new picture with the premultiplied pixels of this one converted.
    CGImageRef convert(const CGImage& image) const;
    // For sixteen bits: count pixels of RGB (or one grey channel, as the model is) to RGB.
    void convertWide(const std::uint16_t* source, std::uint16_t* rgb, int count) const;
    // For CMYK: rows of four bytes of inks a pixel, converted in place to opaque RGBA.
    void convertCMYK(std::uint8_t* pixels, int width, int height) const;

    ~CGColorConversion();
    CGColorConversion(const CGColorConversion&) = delete;
    CGColorConversion& operator=(const CGColorConversion&) = delete;

private:
    CGColorConversion() = default;
    static std::unique_ptr<CGColorConversion> fromProfile(void* context, void* profile, Model model, Depth depth);
    bool isIdentity() const;
    bool isWideIdentity() const;
    // count straight RGBA pixels from source into target (which may be the same).
    void apply(const std::uint8_t* source, std::uint8_t* target, int count) const;

    Model model_ = Model::rgb;
    Depth depth_ = Depth::eight;
    void* context_ = nullptr;
    // Converts through a transform, except eight-bit grey: through a table of the 256 levels.
    void* transform_ = nullptr;
    std::array<std::array<std::uint8_t, 3>, 256> greyTable_{};
};

/*
 * Builds Little CMS transforms into sRGB and runs pixels through them. Both factories check their
 * input, open or make a source profile and hand it to fromProfile, which picks a lookup table for
 * eight-bit grey or a transform for the rest, then drops the result if a trial run changes nothing
 * noticeable. A finished conversion owns its context and is not modified afterwards, so its rows
 * can be split over threads. The pixel methods differ in the format they feed the transform, so
 * each one fits just the model and depth it was built for.
 */
#include "Platform/CoreGraphics/CGColorConversion.h"

#include <lcms2.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Contexts are declared before the profiles opened in them, so leaving a scope closes the profile
// first, while its context still exists.
struct ContextDeleter {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileDeleter {
    void operator()(void* profile) const { cmsCloseProfile(static_cast<cmsHPROFILE>(profile)); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
using Profile = std::unique_ptr<void, ProfileDeleter>;

// Each conversion has a context of its own, whose errors (damaged or hostile profiles) are not
// printed: such a profile only means the picture is read as sRGB.
Context makeContext() {
    Context context(cmsCreateContext(nullptr, nullptr));
    if (context) cmsSetLogErrorHandlerTHR(context.get(), [](cmsContext, cmsUInt32Number, const char*) {});
    return context;
}

// Relative colorimetric with black point compensation, as viewers show pictures: colours inside
// sRGB stay exact, the rest clip to its edge, and a profile whose black is not zero keeps its
// shadows. Matrix profiles (Adobe RGB, P3, ProPhoto) have no perceptual table anyway.
constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;

// H.273 transfer characteristics as Little CMS curves: the decoding direction (signal to light).
cmsToneCurve* transferCurve(cmsContext context, int code) {
    switch (code) {
        case 1: case 6: case 14: case 15: {  // BT.709, BT.601 and BT.2020: the camera curve inverted
            // Type 4 parameters are g, a, b, c, d: (aX + b)^g from d upwards and cX below. The two
            // pieces meet at d: 0.081 / 4.5 = 0.018, and ((0.081 + 0.099) / 1.099)^(1 / 0.45) is
            // about 0.018 too.
            const cmsFloat64Number bt709[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
            return cmsBuildParametricToneCurve(context, 4, bt709);
        }
        case 4: return cmsBuildGamma(context, 2.2);
        case 5: return cmsBuildGamma(context, 2.8);
        case 8: return cmsBuildGamma(context, 1.0);
        default: {  // sRGB, unspecified, and the curves not supported (PQ, HLG, ...)
            const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
            return cmsBuildParametricToneCurve(context, 4, srgb);
        }
    }
}

// y has to be above zero because going from xyY to XYZ divides by it. NaN and infinity are refused
// as well.
bool isChromaticity(double x, double y) { return std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0 && x + y <= 1; }

// Every 15th level of each channel: 18 x 18 x 18 colours, the extremes included.
std::vector<std::array<std::uint8_t, 3>> identityGrid() {
    std::vector<std::array<std::uint8_t, 3>> grid;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) grid.push_back({std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    return grid;
}

// Alpha must not be zero. Half of alpha is added to round: 64 at alpha 128 gives (16320 + 64) /
// 128 = 128. The cap catches a level larger than its alpha, which would otherwise wrap around in
// the byte.
std::uint8_t unpremultiplied(unsigned value, unsigned alpha) {
    return static_cast<std::uint8_t>(std::min(255u, (value * 255 + alpha / 2) / alpha));
}

}  // namespace

// The transform goes first because it was created in the context. Either pointer may be null:
// eight-bit grey has no transform, and a conversion abandoned inside fromProfile has not yet been
// given the context.
CGColorConversion::~CGColorConversion() {
    if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
    if (context_) cmsDeleteContext(static_cast<cmsContext>(context_));
}

std::unique_ptr<const CGColorConversion> CGColorConversion::fromICC(const std::uint8_t* bytes, std::size_t count,
                                                                    Model model, Depth depth) {
    // An ICC header alone takes 128 bytes, so anything shorter cannot be a profile.
    if (bytes == nullptr || count < 128 || count > kMaxProfileBytes) return nullptr;
    Context context = makeContext();
    if (!context) return nullptr;
    Profile profile(cmsOpenProfileFromMemTHR(context.get(), bytes, static_cast<cmsUInt32Number>(count)));
    if (!profile) return nullptr;
    // As numbers: a hostile header holds signatures no enumerator names.
    const auto kind = static_cast<cmsUInt32Number>(cmsGetDeviceClass(profile.get()));
    // These classes describe links between spaces, effects or named colour lists rather than the
    // colours of a device, so they cannot serve as the source here.
    if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass) return nullptr;
    const auto space = static_cast<cmsUInt32Number>(cmsGetColorSpace(profile.get()));
    const cmsColorSpaceSignature expected =
        model == Model::rgb ? cmsSigRgbData : model == Model::grey ? cmsSigGrayData : cmsSigCmykData;
    // The pixel format chosen in fromProfile follows the model, so the number of channels in the
    // profile has to agree with it.
    if (space != static_cast<cmsUInt32Number>(expected)) return nullptr;
    auto conversion = fromProfile(context.get(), profile.get(), model, depth);
    // Ownership moves on success alone. Until then the local Context holds it, so a refused
    // conversion deletes its transform and the context is freed once, here.
    if (conversion) conversion->context_ = context.release();
    return conversion;
}

std::unique_ptr<const CGColorConversion> CGColorConversion::fromPrimaries(const Primaries& p, int transferCharacteristics) {
    if (!isChromaticity(p.redX, p.redY) || !isChromaticity(p.greenX, p.greenY) || !isChromaticity(p.blueX, p.blueY) ||
        !isChromaticity(p.whiteX, p.whiteY))
        return nullptr;
    Context context = makeContext();
    if (!context) return nullptr;
    const cmsCIExyY white{p.whiteX, p.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{{p.redX, p.redY, 1.0}, {p.greenX, p.greenY, 1.0}, {p.blueX, p.blueY, 1.0}};
    cmsToneCurve* curve = transferCurve(context.get(), transferCharacteristics);
    if (!curve) return nullptr;
    // One curve serves all three channels. The profile takes its own copies, so the curve is freed
    // straight after, whether or not the profile was made.
    cmsToneCurve* const curves[3] = {curve, curve, curve};
    Profile profile(cmsCreateRGBProfileTHR(context.get(), &white, &primaries, curves));
    cmsFreeToneCurve(curve);
    if (!profile) return nullptr;
    auto conversion = fromProfile(context.get(), profile.get(), Model::rgb, Depth::eight);
    if (conversion) conversion->context_ = context.release();
    return conversion;
}

// Borrows the context and source profile from the caller and frees neither. Returns null both on
// failure and when the conversion would leave colours practically as they are; callers do not tell
// the two apart.
std::unique_ptr<CGColorConversion> CGColorConversion::fromProfile(void* context, void* source, Model model, Depth depth) {
    const auto lcms = static_cast<cmsContext>(context);
    Profile srgb(cmsCreate_sRGBProfileTHR(lcms));
    if (!srgb) return nullptr;
    std::unique_ptr<CGColorConversion> conversion(new CGColorConversion);
    conversion->model_ = model;
    // CMYK stays at eight bits whatever depth was asked for, so depth() can differ from the
    // argument.
    conversion->depth_ = model == Model::cmyk ? Depth::eight : depth;
    const bool wide = conversion->depth_ == Depth::sixteen;
    // Eight-bit grey has just 256 inputs, so all of them are converted once into a table.
    // transform_ stays null, and that is how isIdentity and apply know to use the table.
    if (model == Model::grey && !wide) {
        cmsHTRANSFORM grey = cmsCreateTransformTHR(lcms, source, TYPE_GRAY_8, srgb.get(), TYPE_RGB_8, kIntent, kFlags);
        if (!grey) return nullptr;
        std::uint8_t levels[256];
        for (int i = 0; i < 256; ++i) levels[i] = static_cast<std::uint8_t>(i);
        cmsDoTransform(grey, levels, conversion->greyTable_.data(), 256);
        cmsDeleteTransform(grey);
    } else {
        // Out to three channels a pixel: Little CMS's fast path for 8-bit matrix profiles takes no alpha.
        cmsUInt32Number input = wide ? TYPE_RGB_16 : TYPE_RGB_8;
        // Grey reaches this branch at sixteen bits only, as eight-bit grey was handled above.
        if (model == Model::grey) input = TYPE_GRAY_16;
        if (model == Model::cmyk) input = TYPE_CMYK_8;
        // Stored before the identity test below, which runs its samples through this very
        // transform.
        conversion->transform_ =
            cmsCreateTransformTHR(lcms, source, input, srgb.get(), wide ? TYPE_RGB_16 : TYPE_RGB_8, kIntent, kFlags);
        if (!conversion->transform_) return nullptr;
    }
    // A profile that is sRGB (whatever its make) changes no colour by more than a level: skipping
    // it is cheaper and leaves the pixels exactly as decoded. Inks always need converting.
    if (model != Model::cmyk && conversion->isIdentity()) return nullptr;
    return conversion;
}

// Compares sample colours before and after conversion and tolerates a difference of one level a
// channel, which rounding alone can cause. It needs a finished table or transform, and is not
// meant for CMYK.
bool CGColorConversion::isIdentity() const {
    if (depth_ == Depth::sixteen) return isWideIdentity();
    if (!transform_) {
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(greyTable_[i][c]) - i) > 1) return false;
        return true;
    }
    std::vector<std::uint8_t> grid;
    // apply takes four bytes a pixel, so each colour gets an opaque alpha. Alpha is copied through
    // and always compares equal.
    for (const auto& colour : identityGrid()) grid.insert(grid.end(), {colour[0], colour[1], colour[2], 255});
    std::vector<std::uint8_t> converted(grid.size());
    apply(grid.data(), converted.data(), static_cast<int>(grid.size() / 4));
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (std::abs(int(grid[i]) - int(converted[i])) > 1) return false;
    return true;
}

bool CGColorConversion::isWideIdentity() const {
    // The same colours (or every grey level) at 16 bits, allowed one 8-bit level off.
    std::vector<std::uint16_t> source, expected;
    if (model_ == Model::grey) {
        for (int i = 0; i < 256; ++i) {
            // Multiplying by 257 stretches 8 bits over the whole 16-bit range: 0 stays 0 and 255
            // becomes 65535. One 8-bit level is therefore 257, the tolerance used below.
            source.push_back(static_cast<std::uint16_t>(i * 257));
            expected.insert(expected.end(), 3, static_cast<std::uint16_t>(i * 257));
        }
    } else {
        for (const auto& colour : identityGrid())
            for (int c = 0; c < 3; ++c) source.push_back(static_cast<std::uint16_t>(colour[c] * 257));
        expected = source;
    }
    // Sized from expected, not source: grey goes in with one channel a pixel and comes out with
    // three.
    std::vector<std::uint16_t> converted(expected.size());
    convertWide(source.data(), converted.data(), static_cast<int>(expected.size() / 3));
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(int(expected[i]) - int(converted[i])) > 257) return false;
    return true;
}

void CGColorConversion::apply(const std::uint8_t* source, std::uint8_t* target, int count) const {
    if (transform_) {
        // Scratch space per thread, since several workers may be in apply on the same conversion.
        // It keeps its capacity between rows, which saves an allocation for each one.
        thread_local std::vector<std::uint8_t> rgb;
        rgb.resize(static_cast<std::size_t>(count) * 3);
        for (int i = 0; i < count; ++i) std::memcpy(&rgb[i * 3], source + i * 4, 3);
        // Input and output are both three bytes a pixel, so the buffer can be converted in place.
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), rgb.data(), rgb.data(), static_cast<cmsUInt32Number>(count));
        for (int i = 0; i < count; ++i) {
            // Alpha bypasses the transform. By now the colours of the whole row are in the scratch
            // buffer, so target may be the same memory as source.
            target[i * 4 + 3] = source[i * 4 + 3];
            std::memcpy(target + i * 4, &rgb[i * 3], 3);
        }
        return;
    }
    // Grey pixels carry their level in every channel.
    for (int i = 0; i < count; ++i, source += 4, target += 4) {
        // Red stands for the grey level. The reference points into the table, so overwriting the
        // pixel in place does not disturb it.
        const auto& rgb = greyTable_[source[0]];
        target[3] = source[3];
        target[0] = rgb[0];
        target[1] = rgb[1];
        target[2] = rgb[2];
    }
}

void CGColorConversion::convertStraight(std::uint8_t* rgba, int width, int height, std::size_t bytesPerRow) const {
    // One transform serves every band: Little CMS transforms may run on several threads at once.
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        // Bands hold whole rows and each row is written by one worker, so no locking is needed.
        for (int y = rows.start; y < rows.end; ++y) {
            std::uint8_t* row = rgba + bytesPerRow * static_cast<std::size_t>(y);
            apply(row, row, width);
        }
    });
}

void CGColorConversion::convertWide(const std::uint16_t* source, std::uint16_t* rgb, int count) const {
    // Needs a transform built for sixteen bits; eight-bit grey has none. The source advances by
    // one or three values a pixel as the model says, the target by three.
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), source, rgb, static_cast<cmsUInt32Number>(count));
}

void CGColorConversion::convertCMYK(std::uint8_t* pixels, int width, int height) const {
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        // Four ink bytes become three colour bytes, so each row is converted into a buffer and
        // spread out again. One buffer serves all rows of a band.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
        for (int y = rows.start; y < rows.end; ++y) {
            // Rows are taken as tightly packed, width * 4 bytes each, with no padding between
            // them.
            std::uint8_t* row = pixels + static_cast<std::size_t>(width) * 4 * y;
            cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), row, rgb.data(), static_cast<cmsUInt32Number>(width));
            for (int x = 0; x < width; ++x) {
                std::memcpy(row + x * 4, &rgb[x * 3], 3);
                // This byte held the fourth ink, and now becomes an opaque alpha.
                row[x * 4 + 3] = 255;
            }
        }
    });
}

CGImageRef CGColorConversion::convert(const CGImage& image) const {
    const int width = image.width();
    // Left unfilled because apply writes every pixel of each row. Null here means the picture
    // could not be allocated, and is passed on to the caller.
    std::shared_ptr<CGImage> out = CGImage::createUnfilled(width, image.height());
    if (!out) return nullptr;
    cv::parallel_for_(cv::Range(0, image.height()), [&](const cv::Range& rows) {
        std::vector<std::uint8_t> straight;
        for (int y = rows.start; y < rows.end; ++y) {
            const std::uint8_t* source = image.row(y);
            std::uint8_t* target = out->mutableData() + out->bytesPerRow() * static_cast<std::size_t>(y);
            bool opaque = true;
            // Stops at the first pixel that is not opaque. For a fully opaque row premultiplied
            // and straight are the same, so it is converted directly, without a copy.
            for (int x = 0; x < width && opaque; ++x) opaque = source[x * 4 + 3] == 255;
            if (opaque) {
                apply(source, target, width);
                continue;
            }
            // Colour converts straight: premultiplied levels are not colours of the profile.
            straight.assign(source, source + image.bytesPerRow());
            for (std::uint8_t* p = straight.data(); p < straight.data() + straight.size(); p += 4) {
                // Alpha 0 would divide by zero, and alpha 255 is already straight.
                if (p[3] == 0 || p[3] == 255) continue;
                for (int c = 0; c < 3; ++c) p[c] = unpremultiplied(p[c], p[3]);
            }
            apply(straight.data(), target, width);
            for (std::uint8_t* p = target; p < target + image.bytesPerRow(); p += 4) {
                const unsigned a = p[3];
                // Multiplies the alpha back in. A transparent pixel ends as zero whatever the
                // profile made of it, as 127 / 255 is 0.
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
            }
        }
    });
    return out;
}

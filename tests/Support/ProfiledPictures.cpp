#include "tests/Support/ProfiledPictures.h"

#include <lcms2.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace ProfiledPictures {

namespace {

Bytes saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

Bytes rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Bytes bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes icc(Profile profile) {
    const cmsCIExyY d65{0.3127, 0.3290, 1};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    switch (profile) {
        case Profile::adobeRGB:
            return rgbProfile(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 563 / 256.0));
        case Profile::proPhoto:
            return rgbProfile({0.3457, 0.3585, 1}, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                              cmsBuildGamma(nullptr, 1.8));
        case Profile::displayP3:
            return rgbProfile(d65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                              cmsBuildParametricToneCurve(nullptr, 4, srgbCurve));
        case Profile::sRGB: return saved(cmsCreate_sRGBProfile());
        case Profile::linearGrey: {
            cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
            const Bytes bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
            cmsFreeToneCurve(linear);
            return bytes;
        }
    }
    return {};
}

Bytes jpegWithICC(Bytes jpeg, const Bytes& icc, int parts, int kept) {
    std::size_t at = 2;
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0) at += 2 + ((jpeg[4] << 8) | jpeg[5]);
    Bytes segments;
    const std::size_t piece = (icc.size() + parts - 1) / parts;
    for (int i = 0; i < (kept < 0 ? parts : kept); ++i) {
        const std::size_t from = i * piece, to = std::min(icc.size(), from + piece);
        segments.insert(segments.end(), {0xFF, 0xE2});
        putBigEndian(segments, static_cast<std::uint32_t>(2 + 14 + to - from), 2);
        const char* name = "ICC_PROFILE";
        segments.insert(segments.end(), name, name + 12);
        segments.insert(segments.end(), {std::uint8_t(i + 1), std::uint8_t(parts)});
        segments.insert(segments.end(), icc.begin() + from, icc.begin() + to);
    }
    jpeg.insert(jpeg.begin() + at, segments.begin(), segments.end());
    return jpeg;
}

Bytes pngWithICC(Bytes png, const Bytes& icc) {
    uLongf size = compressBound(icc.size());
    Bytes compressed(size);
    compress(compressed.data(), &size, icc.data(), icc.size());
    // The type, a name and its terminating zero, compression method 0, the data.
    Bytes chunk{'i', 'C', 'C', 'P', 'i', 'c', 'c', 0, 0};
    chunk.insert(chunk.end(), compressed.begin(), compressed.begin() + size);
    Bytes framed;
    putBigEndian(framed, static_cast<std::uint32_t>(chunk.size() - 4), 4);
    framed.insert(framed.end(), chunk.begin(), chunk.end());
    putBigEndian(framed, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))), 4);
    png.insert(png.begin() + 33, framed.begin(), framed.end());
    return png;
}

Bytes webpWithICC(const Bytes& webp, const Bytes& icc) {
    const WebPData image{webp.data(), webp.size()}, profile{icc.data(), icc.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    WebPMuxSetChunk(mux, "ICCP", &profile, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

}  // namespace ProfiledPictures

/*
 * Makes ICC profiles with Little CMS and puts them, or plain ink samples, into picture files built
 * wholly in memory. Each profile ends in saved(), which turns the open handle into bytes and
 * closes it, so no handle is used after that call. The JPEG and PNG embedders splice a segment or
 * chunk into a file that is already encoded, at an offset worked out from its leading bytes. The
 * WebP one rebuilds the container through libwebp's mux, and the TIFF one encodes its rows afresh.
 */
#include "tests/Support/ProfiledPictures.h"

#include "tests/Support/JPEGRowWriter.h"

#include <lcms2.h>
#include <tiffio.h>
#include <tiffio.hxx>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace ProfiledPictures {

namespace {

// Takes over the profile and closes it. The first save has no buffer and only reports the size;
// the second fills a buffer of that size.
Bytes saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Takes over the curve: all three channels share it, so it is freed once, after the profile has
// been written out.
Bytes rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Bytes bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// Appends the lowest `bytes` bytes of the value, highest first: 0x1234 with 2 gives 0x12, 0x34.
void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Inks to CIE Lab (D50) through a made-up press: dot gain, cyan that takes some green and
// magenta some blue, a paper that is not white and a black that is not black.
int inksToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) {
    double ink[4];
    // 65535 is full ink. The power below 1 makes middle tones print heavier: half ink counts as
    // about 0.59.
    for (int i = 0; i < 4; ++i) ink[i] = std::pow(in[i] / 65535.0, 0.75);
    const double paper[3] = {0.95, 0.94, 0.90}, black = 0.05, k = 1 - ink[3];
    // Each ink dims the channel it absorbs, and black dims all three. Full cyan alone gives 0,
    // 0.8, 1: no red, and a fifth of the green lost.
    double rgb[3] = {(1 - ink[0]) * k, (1 - ink[1]) * (1 - 0.2 * ink[0]) * k, (1 - ink[2]) * (1 - 0.25 * ink[1]) * k};
    // Squeezes 0...1 between black and paper, so no ink gives 0.95, 0.94, 0.90 and full black
    // gives 0.05 everywhere.
    for (int c = 0; c < 3; ++c) rgb[c] = black + (paper[c] - black) * rgb[c];
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

// Describes only how inks look (device to Lab); there is no table for the way back, from Lab to
// inks.
Bytes cmykProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    // The sampler gets this transform as its user pointer, so it must live until the table has
    // been filled.
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine grid points for each of four inks make 9^4 = 6561 nodes, and inksToLab is called for
    // each to give its three Lab values.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, inksToLab, toLab, 0);
    // As lutAtoBType stores it: curves (straight ones here), the table, curves.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    // The pipeline owns the stages inserted into it, so freeing it below also frees the table.
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return saved(profile);
}

}  // namespace

// Overwrites the 16 bytes at 84 to 99, the header's profile ID field, so the profile must hold at
// least 100 bytes. The caller's copy is untouched.
Bytes renamed(Bytes icc, std::uint8_t id) {
    std::fill(icc.begin() + 84, icc.begin() + 100, id);
    return icc;
}

Bytes cmykJPEG(int width, int height, const Bytes& inks, CMYKForm form) {
    const bool adobe = form != CMYKForm::plain;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    return writeJPEGRows(
        width, height, 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, form == CMYKForm::adobeYCCK ? JCS_YCCK : JCS_CMYK);
            jpeg_set_quality(&info, 95, TRUE);
            // Must follow jpeg_set_colorspace, which itself turns the Adobe marker on for CMYK and
            // YCCK; set earlier, the plain form would still carry it.
            info.write_Adobe_marker = adobe;
        },
        [&](int y, std::uint8_t* row) {
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const std::uint8_t ink = inks[static_cast<std::size_t>(y) * rowBytes + i];
                row[i] = adobe ? static_cast<std::uint8_t>(255 - ink) : ink;
            }
        });
}

Bytes storedInks(const Bytes& jpeg) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Turns YCCK back into CMYK while decoding but leaves Adobe's inversion in place. It has to
    // come after the header is read, which sets the default, and before decompression starts.
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    Bytes out(static_cast<std::size_t>(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline with each row read, so it serves as both the loop
        // counter and the row's offset.
        JSAMPROW row = out.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

Bytes icc(Profile profile) {
    const cmsCIExyY d65{0.3127, 0.3290, 1};
    // In the order g, a, b, c, d: (aX + b)^g from d upwards, and the straight line cX below it.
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
        case Profile::cmyk: return cmykProfile();
    }
    return {};
}

Bytes jpegWithICC(Bytes jpeg, const Bytes& icc, int parts, int kept) {
    std::size_t at = 2;
    // Steps over the JFIF segment when it comes right after the two-byte start marker. Its length
    // counts itself but not the marker: 16 puts the insertion point at 2 + 2 + 16 = 20.
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0) at += 2 + ((jpeg[4] << 8) | jpeg[5]);
    Bytes segments;
    // Rounded up so the parts cover the whole profile: 10 bytes in 3 parts are cut as 4, 4 and 2.
    const std::size_t piece = (icc.size() + parts - 1) / parts;
    for (int i = 0; i < (kept < 0 ? parts : kept); ++i) {
        const std::size_t from = i * piece, to = std::min(icc.size(), from + piece);
        segments.insert(segments.end(), {0xFF, 0xE2});
        // The length counts its own 2 bytes, the 14 of name and numbering, and the piece. It has
        // 16 bits, so a piece may hold at most 65519 bytes.
        putBigEndian(segments, static_cast<std::uint32_t>(2 + 14 + to - from), 2);
        const char* name = "ICC_PROFILE";
        // Twelve characters, so the terminating zero goes in as well.
        segments.insert(segments.end(), name, name + 12);
        // The total stays `parts` even when fewer are kept, which lets a reader notice that pieces
        // are absent.
        segments.insert(segments.end(), {std::uint8_t(i + 1), std::uint8_t(parts)});
        segments.insert(segments.end(), icc.begin() + from, icc.begin() + to);
    }
    jpeg.insert(jpeg.begin() + at, segments.begin(), segments.end());
    return jpeg;
}

Bytes wideTIFFWithICC(int width, int height, const std::vector<std::uint16_t>& rgb, const Bytes& icc) {
    std::ostringstream stream;
    TIFF* file = TIFFStreamOpen("picture.tif", static_cast<std::ostream*>(&stream));
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(file, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(y * row.size()), row.size(), row.begin());
        TIFFWriteScanline(file, row.data(), y, 0);
    }
    // Closing writes the directory, so the stream is complete only after this.
    TIFFClose(file);
    const std::string text = stream.str();
    return Bytes(text.begin(), text.end());
}

Bytes pngWithICC(Bytes png, const Bytes& icc) {
    uLongf size = compressBound(icc.size());
    Bytes compressed(size);
    compress(compressed.data(), &size, icc.data(), icc.size());
    // The type, a name and its terminating zero, compression method 0, the data.
    Bytes chunk{'i', 'C', 'C', 'P', 'i', 'c', 'c', 0, 0};
    // compress() has replaced the worst-case size with the real one, so only that many bytes are
    // taken.
    chunk.insert(chunk.end(), compressed.begin(), compressed.begin() + size);
    Bytes framed;
    // The length leaves out the four type bytes, while the checksum below covers type and data.
    putBigEndian(framed, static_cast<std::uint32_t>(chunk.size() - 4), 4);
    framed.insert(framed.end(), chunk.begin(), chunk.end());
    putBigEndian(framed, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))), 4);
    // 33 is the 8-byte signature plus the whole IHDR chunk: 4 of length, 4 of type, 13 of data and
    // 4 of checksum.
    png.insert(png.begin() + 33, framed.begin(), framed.end());
    return png;
}

Bytes webpWithICC(const Bytes& webp, const Bytes& icc) {
    const WebPData image{webp.data(), webp.size()}, profile{icc.data(), icc.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    WebPMuxSetChunk(mux, "ICCP", &profile, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    // Copied out first, because the assembled buffer is released on the next line.
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

}  // namespace ProfiledPictures

// Textures, the Core Video pixel buffer they can borrow, and the GLKit matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MetalTestSupport.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/GLKit/GLKMath.h"
#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"

using namespace metaltest;

// Exercises textures from creation to byte access, sampling and content versions, then the pixel
// buffers whose memory they can share, and last the matrix helpers. The version tests rest on one
// pattern: note contentVersion(), use the texture, and compare. Work that needs a command buffer
// goes through run(), which commits and waits, so the version is read after the work is done.
// Textures over a pixel buffer come from a texture cache, and writes on one side are looked for on
// the other. The device answers a size it cannot serve with null, so callers have to check before
// use.
TEST(Texture, DeviceRefusesEmptyAndOversizedTextures) {
    EXPECT_EQ(makeTexture(0, 10), nullptr);
    EXPECT_EQ(makeTexture(MTLDevice::maxTextureSide + 1, 1), nullptr);
    EXPECT_NE(makeTexture(1, 1), nullptr);
}

TEST(Texture, ReplaceAndGetBytesRoundTripARegion) {
    auto texture = makeTexture(4, 3);
    const std::uint8_t bytes[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The last argument is the bytes per row of the caller's memory: two pixels of four bytes,
    // without padding.
    texture->replace(MTLRegionMake2D(1, 1, 2, 2), 0, bytes, 8);
    std::uint8_t out[16] = {};
    texture->getBytes(out, 8, MTLRegionMake2D(1, 1, 2, 2), 0);
    EXPECT_EQ(std::memcmp(bytes, out, 16), 0);
    // Pixel (0, 0) lies outside the region and must keep its initial zero.
    EXPECT_EQ(bytesAt(*texture, 0, 0)[0], 0);
}

TEST(Texture, ReadsChannelsByFormatAndSamplesWithClampToEdge) {
    auto texture = makeTexture(2, 1);
    texture->row(0)[0] = 0, texture->row(0)[1] = 0, texture->row(0)[2] = 255, texture->row(0)[3] = 255;  // red
    texture->row(0)[4] = 255, texture->row(0)[5] = 0, texture->row(0)[6] = 0, texture->row(0)[7] = 255;  // blue
    EXPECT_FLOAT_EQ(texture->read(0, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(texture->read(1, 0).z, 1.0f);
    EXPECT_FLOAT_EQ(texture->read(5, 0).w, 0.0f);  // outside reads as transparent black
    // The two pixel centres lie at 0.25 and 0.75, so 0.5 is halfway and gives half of the red. Far
    // to the left, at -3, the clamp gives the red pixel alone.
    EXPECT_FLOAT_EQ(texture->sampleLinear(0.5f, 0.5f).x, 0.5f);
    EXPECT_FLOAT_EQ(texture->sampleLinear(-3.0f, 0.5f).x, 1.0f);
    // 0.9 * 2 = 1.8 falls in the second pixel, the blue one.
    EXPECT_FLOAT_EQ(texture->sampleNearest(0.9f, 0.5f).z, 1.0f);
    // A NaN coordinate must give a defined pixel, the left edge, and not an index made from NaN.
    EXPECT_FLOAT_EQ(texture->sampleLinear(NAN, 0.5f).x, 1.0f);
}

namespace {

void fillKernel(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    MTLTexture* output = args.textures[0];
    for (std::uint32_t x = x0; x < x1; ++x) output->write({0.5f, 0.25f, 1, 1}, x, y);
}

MTLShaderRegistration fillRegistration("test_fill_kernel", fillKernel);

// Records work into a fresh command buffer and runs it.
void run(const std::function<void(const std::shared_ptr<MTLCommandBuffer>&)>& encode) {
    auto buffer = MTLCreateSystemDefaultDevice()->makeCommandQueue()->makeCommandBuffer();
    encode(buffer);
    buffer->commit();
    buffer->waitUntilCompleted();
}

void blit(const std::shared_ptr<MTLTexture>& from, const std::shared_ptr<MTLTexture>& to) {
    run([&](const std::shared_ptr<MTLCommandBuffer>& buffer) {
        auto encoder = buffer->makeBlitCommandEncoder();
        encoder->copy(from, to);
        encoder->endEncoding();
    });
}

}  // namespace

// A copy of a texture's bytes is kept with its content version: every way of writing the texture
// gives another one, reading it keeps it.
TEST(Texture, EveryWriteChangesTheContentVersionAndReadsKeepIt) {
    using Texture = std::shared_ptr<MTLTexture>;
    // Each case gets the texture under test first and a filled second one as partner. The flag
    // says whether the use must change the first one's version.
    const struct {
        const char* name;
        bool writes;
        std::function<void(const Texture& texture, const Texture& other)> use;
    } cases[] = {
        {"replace", true,
         [](const Texture& t, const Texture&) {
             const std::uint8_t bytes[4] = {1, 2, 3, 4};
             t->replace(MTLRegionMake2D(3, 2, 1, 1), 0, bytes, 4);
         }},
        {"bytes through its rows", true, [](const Texture& t, const Texture&) { t->row(5)[7] = 9; }},
        {"write()", true,
         [](const Texture& t, const Texture&) {
             t->write({1, 0, 0, 1}, 2, 2);
         }},
        {"a render pass's clear", true,
         [](const Texture& t, const Texture&) {
             // The pass has no draws, so the clear alone must count as a write.
             run([&](const std::shared_ptr<MTLCommandBuffer>& buffer) {
                 MTLRenderPassDescriptor descriptor;
                 descriptor.colorAttachments[0].texture = t;
                 descriptor.colorAttachments[0].loadAction = MTLLoadAction::clear;
                 buffer->makeRenderCommandEncoder(descriptor)->endEncoding();
             });
         }},
        {"a blit into it", true, [](const Texture& t, const Texture& other) { blit(other, t); }},
        {"a blit from it into itself", true,
         [](const Texture& t, const Texture&) {
             run([&](const std::shared_ptr<MTLCommandBuffer>& buffer) {
                 auto encoder = buffer->makeBlitCommandEncoder();
                 // Copies rows 0 to 5 onto rows 6 to 11 of the 20 x 12 texture, so source and
                 // destination do not overlap.
                 encoder->copy(t, {0, 0, 0}, {20, 6, 1}, t, {0, 6, 0});
                 encoder->endEncoding();
             });
         }},
        {"a compute kernel", true,
         [](const Texture& t, const Texture&) {
             auto device = MTLCreateSystemDefaultDevice();
             std::string error;
             auto state = device->makeComputePipelineState(
                 device->makeDefaultLibrary()->makeFunction("test_fill_kernel"), error);
             // ASSERT leaves only this lambda. The version check in the loop still runs, and fails
             // too because nothing was written.
             ASSERT_TRUE(state) << error;
             run([&](const std::shared_ptr<MTLCommandBuffer>& buffer) {
                 auto encoder = buffer->makeComputeCommandEncoder();
                 encoder->setComputePipelineState(state);
                 encoder->setTexture(t, 0);
                 encoder->dispatchThreadgroups({1, 1, 1}, {16, 16, 1});
                 encoder->endEncoding();
             });
         }},
        {"a blur into it", true,
         [](const Texture& t, const Texture& other) {
             // Called on the textures directly, with no command buffer, so this covers a write
             // that does not pass through an encoder.
             MPSImageGaussianBlur::blur(*other, *t, 2, MPSImageEdgeMode::clamp);
         }},
        {"a blur with zero edges into it", true,
         [](const Texture& t, const Texture& other) {
             MPSImageGaussianBlur::blur(*other, *t, 2, MPSImageEdgeMode::zero);
         }},
        {"a blur in place", true,
         [](const Texture& t, const Texture&) { MPSImageGaussianBlur::blur(*t, *t, 2, MPSImageEdgeMode::clamp); }},
        {"a blur of sigma 0 into it", true,
         [](const Texture& t, const Texture& other) {
             MPSImageGaussianBlur::blur(*other, *t, 0, MPSImageEdgeMode::clamp);
         }},
        {"reads of its bytes and pixels", false,
         [](const Texture& t, const Texture&) {
             // The const reference matters: row() on a non-const texture hands out writable bytes,
             // which the case above counts as a write.
             const MTLTexture& texture = *t;
             std::uint8_t bytes[4];
             texture.getBytes(bytes, 4, MTLRegionMake2D(1, 1, 1, 1), 0);
             EXPECT_EQ(texture.row(3)[0], 0);
             texture.read(1, 1), texture.sampleLinear(0.3f, 0.6f), texture.sampleNearest(0.3f, 0.6f);
         }},
        {"a blit from it", false, [](const Texture& t, const Texture& other) { blit(t, other); }},
        {"a blur from it", false,
         [](const Texture& t, const Texture& other) {
             MPSImageGaussianBlur::blur(*t, *other, 2, MPSImageEdgeMode::clamp);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh textures for each case, so no version carries over from the one before.
        auto texture = makeTexture(20, 12), other = makeTexture(20, 12);
        fill(*other, {10, 20, 30, 255});
        const std::uint64_t version = texture->contentVersion();
        c.use(texture, other);
        // Read once and kept, so that the last check can show that asking for the version does not
        // itself change it.
        const std::uint64_t after = texture->contentVersion();
        EXPECT_EQ(after != version, c.writes);
        EXPECT_EQ(texture->contentVersion(), after) << "until the next write";
    }
}

namespace {

// Wraps the whole pixel buffer in a texture. Each call makes its own cache, so two calls for one
// buffer do not meet in a shared cache. The cache and the entry are locals, so the texture
// returned has to stay usable after both are gone.
std::shared_ptr<MTLTexture> textureOver(const CVPixelBufferRef& buffer) {
    CVMetalTextureCacheRef cache;
    EXPECT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, MTLCreateSystemDefaultDevice(), nullptr, &cache),
              kCVReturnSuccess);
    CVMetalTextureRef entry;
    EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, MTLPixelFormat::bgra8Unorm,
                                                        buffer->width(), buffer->height(), 0, &entry),
              kCVReturnSuccess);
    return CVMetalTextureGetTexture(entry);
}

}  // namespace

// The version belongs to the bytes: a write through any texture over them is seen through every other.
TEST(Texture, TexturesOverTheSameBytesSeeEachOthersWrites) {
    using Texture = std::shared_ptr<MTLTexture>;
    const struct {
        const char* name;
        std::function<std::pair<Texture, Texture>()> make;
    } cases[] = {
        {"a copy of a texture",
         [] {
             auto texture = makeTexture(6, 4);
             // Copying the texture object does not copy the pixels: both objects stand over the
             // same bytes.
             return std::make_pair(texture, std::make_shared<MTLTexture>(*texture));
         }},
        {"two textures over one pixel buffer",
         [] {
             CVPixelBufferRef buffer;
             EXPECT_EQ(CVPixelBufferCreate(nullptr, 6, 4, kCVPixelFormatType_32BGRA, nullptr, &buffer),
                       kCVReturnSuccess);
             // The local buffer handle ends with this lambda, and from then on the textures have
             // to keep the memory.
             return std::make_pair(textureOver(buffer), textureOver(buffer));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [first, second] = c.make();
        ASSERT_TRUE(first && second);
        // Each texture takes a turn as the writer, so the change must be seen in both directions.
        for (const Texture& written : {first, second}) {
            const std::uint64_t firstBefore = first->contentVersion(), secondBefore = second->contentVersion();
            // Flipping a bit changes the byte in both rounds, from 0 to 1 and back, where storing
            // a fixed value would change it only once.
            written->row(2)[3] ^= 1;
            EXPECT_NE(first->contentVersion(), firstBefore);
            EXPECT_NE(second->contentVersion(), secondBefore);
            // Equal versions let a reader treat the two textures as one set of bytes.
            EXPECT_EQ(first->contentVersion(), second->contentVersion());
        }
    }
}

// Assigned another texture, a texture shows that one's bytes under a version it never showed before,
// whatever either has been through: a reader keeping a copy of its bytes must not take it as current.
TEST(Texture, AnAssignedTextureShowsAVersionItNeverShowedBefore) {
    // Nine combinations of 0 to 2 writes on each side. The equal counts are the telling ones: if
    // each texture simply counted its own writes from the same start, one write into each would
    // give both the same version for different histories.
    for (int ownWrites = 0; ownWrites < 3; ++ownWrites)
        for (int otherWrites = 0; otherWrites < 3; ++otherWrites) {
            SCOPED_TRACE(std::to_string(ownWrites) + " writes into it, " + std::to_string(otherWrites) +
                         " into the other");
            auto texture = makeTexture(6, 4), other = makeTexture(6, 4);
            // Holds the versions this texture has shown, starting with the one from before its
            // first write.
            std::vector<std::uint64_t> shown = {texture->contentVersion()};
            for (int i = 0; i < ownWrites; ++i) {
                texture->row(1)[0] = std::uint8_t(i + 1);
                shown.push_back(texture->contentVersion());
            }
            for (int i = 0; i < otherWrites; ++i) {
                other->row(1)[0] = std::uint8_t(i + 1);
                // The result is not needed. The version is asked for after each write so that the
                // other texture goes through the same steps as this one.
                other->contentVersion();
            }
            *texture = *other;
            EXPECT_EQ(std::count(shown.begin(), shown.end(), texture->contentVersion()), 0);
        }
}

TEST(CoreVideo, TextureCacheSharesThePixelBufferMemory) {
    CVPixelBufferRef buffer;
    const CVPixelBufferAttributes attributes{true, true, true};
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 5, 3, kCVPixelFormatType_32BGRA, &attributes, &buffer), kCVReturnSuccess);
    // Five pixels of four bytes need 20, and a row may be longer. Offsets into the buffer
    // therefore use bytesPerRow() and not the width.
    EXPECT_GE(buffer->bytesPerRow(), 20u);
    CVMetalTextureCacheRef cache;
    ASSERT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, MTLCreateSystemDefaultDevice(), nullptr, &cache),
              kCVReturnSuccess);
    CVMetalTextureRef entry;
    ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, MTLPixelFormat::bgra8Unorm, 5,
                                                        3, 0, &entry),
              kCVReturnSuccess);
    auto texture = CVMetalTextureGetTexture(entry);
    // First byte of the last pixel, (4, 2): two whole rows, then four pixels of four bytes.
    buffer->baseAddress()[buffer->bytesPerRow() * 2 + 4 * 4] = 77;
    EXPECT_EQ(bytesAt(*texture, 4, 2)[0], 77);
    buffer.reset();  // the texture keeps the memory alive
    EXPECT_EQ(bytesAt(*texture, 4, 2)[0], 77);
}

TEST(CoreVideo, RefusesBadSizesAndFormats) {
    CVPixelBufferRef buffer;
    EXPECT_EQ(CVPixelBufferCreate(nullptr, 0, 3, kCVPixelFormatType_32BGRA, nullptr, &buffer), kCVReturnInvalidSize);
    EXPECT_EQ(CVPixelBufferCreate(nullptr, 2, 2, 0x52474241, nullptr, &buffer), kCVReturnInvalidPixelFormat);
    // Neither failed call may leave a buffer behind in the handle.
    EXPECT_EQ(buffer, nullptr);
}

namespace {

// Compares with a tolerance because the sine and cosine of a float pi do not come out as exact
// zeros and ones.
void expectPoint(const GLKMatrix4& m, GLKVector4 in, GLKVector4 expected) {
    const GLKVector4 out = GLKMatrix4MultiplyVector4(m, in);
    EXPECT_NEAR(out.x, expected.x, 1e-5);
    EXPECT_NEAR(out.y, expected.y, 1e-5);
    EXPECT_NEAR(out.z, expected.z, 1e-5);
    EXPECT_NEAR(out.w, expected.w, 1e-5);
}

}  // namespace

TEST(GLKit, OperationsMultiplyOnTheRight) {
    // Translate then scale: points are scaled first, then moved.
    const GLKMatrix4 m = GLKMatrix4Scale(GLKMatrix4MakeTranslation(1, 2, 0), 2, 3, 1);
    // (1, 1) scales to (2, 3) and then moves by (1, 2) to (3, 5). In the other order it would be
    // (4, 9).
    expectPoint(m, {1, 1, 0, 1}, {3, 5, 0, 1});
    // A positive quarter turn about z takes the x axis onto the y axis, which fixes the sign of
    // the angle.
    const GLKMatrix4 r = GLKMatrix4Rotate(GLKMatrix4Identity, float(M_PI / 2), 0, 0, 1);
    expectPoint(r, {1, 0, 0, 1}, {0, 1, 0, 1});
    expectPoint(GLKMatrix4RotateZ(GLKMatrix4Identity, float(M_PI)), {1, 0, 0, 1}, {-1, 0, 0, 1});
    // This variant treats the vector as a point with w = 1, so the translation counts: 1 + 5 = 6.
    const GLKVector3 moved = GLKMatrix4MultiplyVector3WithTranslation(GLKMatrix4MakeTranslation(0, 0, 5), {1, 1, 1});
    EXPECT_FLOAT_EQ(moved.z, 6);
}

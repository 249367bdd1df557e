// The triangle-strip rasteriser: coverage, interpolation, blending, viewports and load actions.

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <vector>

#include "MetalTestSupport.h"

using namespace metaltest;

namespace {

// Test shaders: positions and one float2 varying from buffers 0 and 1.
void testVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    // Vertex vid reads floats 2 * vid and 2 * vid + 1 with no bounds check. A strip of four
    // vertices therefore needs eight floats in each buffer.
    const float* p = static_cast<const float*>(args.buffers[0]) + vid * 2;
    const float* t = static_cast<const float*>(args.buffers[1]) + vid * 2;
    // With w at 1 the division by w changes nothing, so the tests give their positions directly in
    // the -1 to 1 range.
    out.position = {p[0], p[1], 0, 1};
    out.varyings[0] = t[0], out.varyings[1] = t[1];
}

// Writes the interpolated varying as red and green, and the colour in fragment buffer 0 otherwise.
void varyingFragment(const MTLFragmentArguments&, const MTLFragmentSpan& span, simd_float4* out) {
    // The span carries the varyings at its first pixel and their change per pixel, so pixel i is
    // start + step * i.
    for (int i = 0; i < span.count; ++i)
        out[i] = {span.varyings[0] + span.steps[0] * i, span.varyings[1] + span.steps[1] * i, 0, 1};
}

void colorFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    simd_float4 color;
    // Copied out bytewise, because the buffer is plain bytes and need not have the alignment of a
    // simd_float4.
    std::memcpy(&color, args.buffers[0], sizeof(color));
    for (int i = 0; i < span.count; ++i) out[i] = color;
}

// These run at static initialisation, which is what lets pipeline() look the shaders up by name.
MTLShaderRegistration vertexRegistration("test_vertex", testVertex, 2);
MTLShaderRegistration varyingRegistration("test_varying_fragment", varyingFragment);
MTLShaderRegistration colorRegistration("test_color_fragment", colorFragment);

// Strip order: bottom left, bottom right, top left, top right. The two triangles share the
// diagonal between the second and third vertices.
const std::vector<float> kQuad = {-1, -1, 1, -1, -1, 1, 1, 1};
// The second coordinate is 1 at the bottom and 0 at the top, so it grows downwards like the
// texture's rows.
const std::vector<float> kQuadCoordinates = {0, 1, 1, 1, 0, 0, 1, 0};

// Callers describe only the blending in the attachment, since its pixel format is overwritten
// here. A failure is reported with EXPECT because ASSERT cannot be used in a function that returns
// a value, so the caller then gets a null state.
std::shared_ptr<MTLRenderPipelineState> pipeline(const char* fragment,
                                                  MTLRenderPipelineColorAttachmentDescriptor attachment = {}) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = device->makeDefaultLibrary();
    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->makeFunction("test_vertex");
    descriptor.fragmentFunction = library->makeFunction(fragment);
    attachment.pixelFormat = MTLPixelFormat::bgra8Unorm;
    descriptor.colorAttachments[0] = attachment;
    std::string error;
    auto state = device->makeRenderPipelineState(descriptor, error);
    EXPECT_TRUE(state) << error;
    return state;
}

// One render pass on a queue and buffer of its own. The members initialise in declaration order,
// and the buffer is made from the queue, so the queue has to stay first. Draws are only recorded
// until commit(), so a test reads the target after that.
struct Pass {
    std::shared_ptr<MTLCommandQueue> queue = MTLCreateSystemDefaultDevice()->makeCommandQueue();
    std::shared_ptr<MTLCommandBuffer> buffer = queue->makeCommandBuffer();
    std::shared_ptr<MTLRenderCommandEncoder> encoder;

    // The default clear is opaque black. Tests that look at alpha or add colours pass a fully
    // transparent clear instead, so that untouched pixels read as 0.
    Pass(const std::shared_ptr<MTLTexture>& target, MTLLoadAction load, MTLClearColor clear = {0, 0, 0, 1}) {
        MTLRenderPassDescriptor descriptor;
        descriptor.colorAttachments[0].texture = target;
        descriptor.colorAttachments[0].loadAction = load;
        descriptor.colorAttachments[0].clearColor = clear;
        encoder = buffer->makeRenderCommandEncoder(descriptor);
    }

    void drawQuad(const std::shared_ptr<MTLRenderPipelineState>& state, const std::vector<float>& positions,
                  simd_float4 color = {}) {
        encoder->setRenderPipelineState(state);
        // The size is in bytes, four to a float. The draw below takes four vertices, so positions
        // must hold eight floats.
        encoder->setVertexBytes(positions.data(), positions.size() * 4, 0);
        encoder->setVertexBytes(kQuadCoordinates.data(), kQuadCoordinates.size() * 4, 1);
        encoder->setFragmentBytes(&color, sizeof(color), 0);
        encoder->drawPrimitives(MTLPrimitiveType::triangleStrip, 0, 4);
    }

    void commit() {
        encoder->endEncoding();
        buffer->commit();
    }
};

// Source plus destination in all four channels, so a pixel drawn twice comes out twice as bright.
MTLRenderPipelineColorAttachmentDescriptor additive() {
    MTLRenderPipelineColorAttachmentDescriptor a;
    a.isBlendingEnabled = true;
    a.sourceRGBBlendFactor = a.sourceAlphaBlendFactor = MTLBlendFactor::one;
    a.destinationRGBBlendFactor = a.destinationAlphaBlendFactor = MTLBlendFactor::one;
    return a;
}

}  // namespace

TEST(Rasterizer, QuadCoversEveryPixelCentreExactlyOnce) {
    // Additive blending would show a pixel shaded by both triangles of the strip twice.
    for (auto size : std::vector<std::pair<int, int>>{{1, 1}, {7, 5}, {16, 16}, {33, 17}, {300, 200}}) {
        auto target = makeTexture(size.first, size.second);
        Pass pass(target, MTLLoadAction::clear, {0, 0, 0, 0});
        // 0.2 * 255 is 51. A missed pixel would read 0 and one covered by both triangles 102, so
        // one value catches gaps and overlaps along the diagonal.
        pass.drawQuad(pipeline("test_color_fragment", additive()), kQuad, {0.2f, 0.2f, 0.2f, 0.2f});
        pass.commit();
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ASSERT_EQ(bytesAt(*target, x, y)[0], 51) << size.first << "x" << size.second << " at " << x << "," << y;
    }
}

TEST(Rasterizer, CoverageFollowsPixelCentres) {
    // Column 1 has its centre at 1.5 / 8 * 2 - 1 = -0.625, inside the edge at -0.5. Column 2 has
    // its centre at -0.375, outside it.
    auto target = makeTexture(8, 4);
    Pass pass(target, MTLLoadAction::clear, {0, 0, 0, 0});
    // x from -1 to -0.5 is 2 pixels of 8; the right edge at a pixel boundary excludes column 2.
    pass.drawQuad(pipeline("test_color_fragment"), {-1, -1, -0.5f, -1, -1, 1, -0.5f, 1}, {1, 1, 1, 1});
    pass.commit();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bytesAt(*target, x, 1)[3], x < 2 ? 255 : 0) << x;
}

TEST(Rasterizer, VaryingsInterpolateLinearlyAtPixelCentres) {
    auto target = makeTexture(64, 32);
    Pass pass(target, MTLLoadAction::clear);
    pass.drawQuad(pipeline("test_varying_fragment"), kQuad);
    pass.commit();
    // The first, an inner and the last column. For x = 17 the red byte should be near 17.5 / 64 *
    // 255 = 69.7. The tolerance is half a level for rounding plus a little for float error.
    for (int x : {0, 17, 63}) {
        // bgra8Unorm: byte 2 is red (u), byte 1 is green (v, 0 at the top row).
        EXPECT_NEAR(bytesAt(*target, x, 5)[2], (x + 0.5) / 64 * 255, 0.6);
        EXPECT_NEAR(bytesAt(*target, x, 5)[1], (5 + 0.5) / 32 * 255, 0.6);
    }
}

TEST(Rasterizer, SourceOverBlendingOfHalfAlphaOverOpaque) {
    auto target = makeTexture(4, 4);
    fill(*target, {0, 0, 0, 255});
    MTLRenderPipelineColorAttachmentDescriptor a;
    a.isBlendingEnabled = true;
    a.sourceRGBBlendFactor = a.sourceAlphaBlendFactor = MTLBlendFactor::sourceAlpha;
    a.destinationRGBBlendFactor = a.destinationAlphaBlendFactor = MTLBlendFactor::oneMinusSourceAlpha;
    Pass pass(target, MTLLoadAction::load);
    pass.drawQuad(pipeline("test_color_fragment", a), kQuad, {1, 1, 1, 0.5f});
    pass.commit();
    const auto pixel = bytesAt(*target, 2, 2);
    // 127.5 rounds up to 128 and, below, 191.25 rounds down to 191.
    EXPECT_EQ(pixel[0], 128);  // 1 * 0.5 + 0 * 0.5
    EXPECT_EQ(pixel[3], 191);  // 0.5 * 0.5 + 1 * 0.5 = 0.75
}

TEST(Rasterizer, PremultipliedOverGivesTheBytesOfTheGeneralBlend) {
    // The same colour channels through the premultiplied-over path and through the general one
    // (there kept apart by a different alpha rule).
    MTLRenderPipelineColorAttachmentDescriptor over;
    over.isBlendingEnabled = true;
    over.sourceRGBBlendFactor = over.sourceAlphaBlendFactor = MTLBlendFactor::one;
    over.destinationRGBBlendFactor = over.destinationAlphaBlendFactor = MTLBlendFactor::oneMinusSourceAlpha;
    MTLRenderPipelineColorAttachmentDescriptor general = over;
    // Zero and one leave the ground's alpha as it was. The colour factors stay those of over, so
    // only the three colour bytes can be compared between the two.
    general.sourceAlphaBlendFactor = MTLBlendFactor::zero;
    general.destinationAlphaBlendFactor = MTLBlendFactor::one;
    // Beyond the plain cases: colour with no alpha (additive), sums past 1, a negative and a NaN
    // channel, which the byte conversion clamps.
    const std::vector<simd_float4> sources{{0, 0, 0, 0},           {0.25f, 0.5f, 0, 0.5f},   {0.1f, 0.2f, 0.3f, 0.3f},
                                           {0.9f, 0.6f, 0.3f, 1},  {0.004f, 0, 0.002f, 0.006f}, {0.2f, 0, 0.7f, 0},
                                           {0.8f, 0.9f, 1.3f, 0.4f}, {-0.1f, 0.5f, 0.999f, 0.999f},
                                           {std::nanf(""), 0.3f, 0.3f, 0.3f}, {1, 1, 1, 1}};
    for (const MTLPixelFormat format : {MTLPixelFormat::bgra8Unorm, MTLPixelFormat::rgba8Unorm}) {
        for (const auto& color : sources) {
            for (std::uint8_t ground : {0, 1, 37, 128, 200, 254, 255}) {
                auto fast = makeTexture(4, 4, format), slow = makeTexture(4, 4, format);
                // The ground value also serves as alpha, and its complement fills the second byte,
                // so each pass meets dark and bright channels together.
                fill(*fast, {ground, std::uint8_t(255 - ground), 90, ground});
                fill(*slow, {ground, std::uint8_t(255 - ground), 90, ground});
                for (auto [target, attachment] : {std::pair{fast, over}, std::pair{slow, general}}) {
                    Pass pass(target, MTLLoadAction::load);
                    pass.drawQuad(pipeline("test_color_fragment", attachment), kQuad, color);
                    pass.commit();
                }
                const auto a = bytesAt(*fast, 1, 2), b = bytesAt(*slow, 1, 2);
                EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << color.x << " over " << int(ground);
                // Alpha is checked against the formula instead: source alpha 0.5 over 200 gives
                // 127.5 + 100 = 227.5, and 0.51 allows for rounding either way. The source with
                // the NaN channel is left out.
                if (std::isfinite(color.x)) EXPECT_NEAR(a[3], color.w * 255 + ground * (1 - color.w), 0.51);
            }
        }
    }
}

TEST(Rasterizer, LoadActionsAndDefaultClearColour) {
    auto target = makeTexture(3, 3);
    fill(*target, {9, 9, 9, 9});
    {
        // A pass without draws must still keep the old bytes under the load action.
        Pass pass(target, MTLLoadAction::load);
        pass.commit();
    }
    EXPECT_EQ(bytesAt(*target, 1, 1)[0], 9);
    {
        MTLRenderPassDescriptor descriptor;  // clear colour left at its default
        descriptor.colorAttachments[0].texture = target;
        descriptor.colorAttachments[0].loadAction = MTLLoadAction::clear;
        auto buffer = MTLCreateSystemDefaultDevice()->makeCommandQueue()->makeCommandBuffer();
        // Nothing is drawn, so the clear has to come from the pass itself.
        buffer->makeRenderCommandEncoder(descriptor)->endEncoding();
        buffer->commit();
    }
    EXPECT_EQ(bytesAt(*target, 2, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(Rasterizer, ViewportLimitsTheDraw) {
    auto target = makeTexture(8, 8);
    Pass pass(target, MTLLoadAction::clear, {0, 0, 0, 0});
    // The quad that fills the -1 to 1 range now maps to the top left 4 x 4 pixels. Pixel (3, 3) is
    // the last one inside, and the two others checked lie one step past it in x and in y.
    pass.encoder->setViewport({0, 0, 4, 4, 0, 1});
    pass.drawQuad(pipeline("test_color_fragment"), kQuad, {1, 1, 1, 1});
    pass.commit();
    EXPECT_EQ(bytesAt(*target, 3, 3)[3], 255);
    EXPECT_EQ(bytesAt(*target, 4, 3)[3], 0);
    EXPECT_EQ(bytesAt(*target, 3, 4)[3], 0);
}

/*
 * Sets up the Metal objects that drawing code shares and converts pictures, sizes and coordinates
 * into what the GPU takes. The single instance is built on first use, and the static helpers reach
 * its device, queue and texture cache through shared(). A picture becomes a texture by being
 * written into a BGRA pixel buffer, which the cache then wraps. The geometry helpers take picture
 * pixels with y pointing down and return normalised texture coordinates or clip-space placement in
 * the corner order of the standard quad.
 */
#include "Src/Rendering/RenderingResources.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/UIKit/UIImage.h"

namespace {

// Corners in the order bottom left, bottom right, top left, top right. Clip space has y up and
// textures have v down, so the bottom corners carry v = 1.
const std::vector<float> kQuadPositions = {-1, -1, 1, -1, -1, 1, 1, 1};
const std::vector<float> kQuadTextureCoordinates = {0, 1, 1, 1, 0, 0, 1, 0};
// Premultiplied B, G, R, A bytes: what a bgra8Unorm texture holds.
constexpr CGBitmapInfo kBGRAPremultiplied = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// Renders the picture upright into the pixel buffer's BGRA bytes.
bool renderInto(const UIImage& image, CVPixelBuffer& buffer) {
    const auto& cg = image.cgImage();
    if (!cg) return false;
    const int width = static_cast<int>(buffer.width()), height = static_cast<int>(buffer.height());
    // Rows can be converted one to one here because the bitmap's size equals the buffer's. A
    // rotated or scaled picture has to be drawn through a context instead.
    if (RenderingResources::makesTextureVerbatim(image)) {
        // Rows in parallel: a 2048-pixel picture is 12 MB of fresh pages to fault in.
        CGPixelLayout layout;
        if (!CGPixelLayout::from(kBGRAPremultiplied, layout)) return false;
        std::uint8_t* base = buffer.baseAddress();
        const std::size_t stride = buffer.bytesPerRow();
        // The third argument shrinks as rows get wider: 8 at a width of 2048. Past 16384 the
        // division gives 0, which max raises to 1. The width is at least 1, as makeCachedTexture
        // has checked.
        MTLParallel::forRows(0, height, std::max(1, 16384 / width), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) CGConvertFromNative(cg->row(y), base + stride * y, width, layout);
        });
        return true;
    }
    auto context = CGContext::create(buffer.baseAddress(), width, height, 8, buffer.bytesPerRow(), kBGRAPremultiplied);
    if (!context) return false;
    // The context's origin is at the bottom and the picture draws from the top, so y is flipped: 0
    // lands at height and height at 0.
    context->translateBy(0, height);
    context->scaleBy(1, -1);
    image.draw(*context, CGRect(0, 0, width, height));
    return true;
}

std::shared_ptr<MTLTexture> makeCachedTexture(const std::shared_ptr<UIImage>& image, const CVMetalTextureCacheRef& cache) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    // Written as a negated test so that NaN is refused too. The upper bound keeps the later casts
    // to int in range.
    if (!(size.width >= 1 && size.height >= 1) || size.width > 1e9 || size.height > 1e9) return nullptr;
    const auto width = static_cast<std::size_t>(size.width), height = static_cast<std::size_t>(size.height);
    CVPixelBufferRef buffer;
    const CVPixelBufferAttributes attributes{true, true, true};
    if (CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, &attributes, &buffer) != kCVReturnSuccess)
        return nullptr;
    // The constructor only logs a failed cache creation, so a null cache has to be caught here.
    if (!renderInto(*image, *buffer) || !cache) return nullptr;
    CVMetalTextureRef entry;
    if (CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, MTLPixelFormat::bgra8Unorm, width,
                                                  height, 0, &entry) != kCVReturnSuccess)
        return nullptr;
    return CVMetalTextureGetTexture(entry);
}

// A missing or unreadable file stops the program, but a failed conversion comes back as null.
std::shared_ptr<MTLTexture> bundleTexture(const std::string& name, const CVMetalTextureCacheRef& cache) {
    const auto path = Bundle::main().pathForResource(name, "png");
    if (!path) fatalError("Missing bundle picture " + name + ".png");
    auto image = UIImage::contentsOfFile(*path);
    if (!image) fatalError("Unreadable bundle picture " + name + ".png");
    return makeCachedTexture(image, cache);
}

}  // namespace

RenderingResources& RenderingResources::shared() {
    static RenderingResources* instance = new RenderingResources();  // never released
    return *instance;
}

// Runs inside the initialisation of the static in shared(), so nothing called from here may call
// shared() again. That is why the buffers are made on the device directly and the brushes get the
// cache as an argument, rather than going through makeBuffer and makeTexture. The cache must come
// before the brushes.
RenderingResources::RenderingResources() {
    device = MTLCreateSystemDefaultDevice();
    if (!device) fatalError("No Metal device");
    commandQueue = device->makeCommandQueue();
    defaultLibrary = device->makeDefaultLibrary();
    if (!commandQueue || !defaultLibrary) fatalError("No Metal command queue or default library");
    standardVertexBuffer = device->makeBuffer(kQuadPositions.data(), kQuadPositions.size() * sizeof(float));
    standardTextureBuffer =
        device->makeBuffer(kQuadTextureCoordinates.data(), kQuadTextureCoordinates.size() * sizeof(float));
    standardVertexFunction = defaultLibrary->makeFunction("vertex_func");
    standardTransformVertexFunction = defaultLibrary->makeFunction("vertex_func_transform");
    const CVReturn status = CVMetalTextureCacheCreate(nullptr, nullptr, device, nullptr, &metalTextureCacheRef);
    if (status != kCVReturnSuccess) Log::print("Texture cache creation failed " + std::to_string(status));
    solidburshTexture = bundleTexture("brush", metalTextureCacheRef);
    smoothBrushTexture = bundleTexture("brush_smooth", metalTextureCacheRef);
}

std::shared_ptr<MTLTexture> RenderingResources::brushTexture() const {
    return isSmoothBrush ? smoothBrushTexture : solidburshTexture;
}

std::shared_ptr<MTLTexture> RenderingResources::makeTexture(const std::shared_ptr<UIImage>& image) {
    if (!image) return nullptr;
    return makeCachedTexture(image, shared().metalTextureCacheRef);
}

bool RenderingResources::makesTextureVerbatim(const UIImage& image) {
    const auto& cg = image.cgImage();
    if (!cg || image.imageOrientation() != UIImageOrientation::up) return false;
    // makeTexture sizes the texture by the truncated point size.
    const CGSize size = image.size();
    // The range tests come first so that the casts to int are defined. A picture of 100 points
    // with 200 pixels fails the comparison, since its texture would be 100 wide.
    return size.width >= 1 && size.height >= 1 && size.width < 1e9 && size.height < 1e9 &&
           static_cast<int>(size.width) == cg->width() && static_cast<int>(size.height) == cg->height();
}

std::shared_ptr<MTLTexture> RenderingResources::makeEmptyTexture(double width, double height) {
    // As a double this rounds up to 2^63, the first value that no longer fits, so the comparison
    // below must be >= and not >. Sizes between 0 and 1 pass it but truncate to 0 and stop at the
    // next check.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (!std::isfinite(width) || !std::isfinite(height) || std::fabs(width) >= limit || std::fabs(height) >= limit)
        fatalError("makeEmptyTexture: size is not a whole number of pixels");
    const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
    if (w <= 0 || h <= 0) fatalError("makeEmptyTexture: empty texture");
    auto descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat::bgra8Unorm, static_cast<std::size_t>(w),
                                                                static_cast<std::size_t>(h), false);
    descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite;
    auto texture = shared().device->makeTexture(descriptor);
    if (!texture) fatalError("makeEmptyTexture: the device refused the texture");
    return texture;
}

// No clamping is done, so a square near an edge gives coordinates below 0 or above 1. Size 20 at
// (50, 50) in a 100 x 200 picture gives (0.4, 0.3), (0.6, 0.3), (0.4, 0.2), (0.6, 0.2).
std::vector<float> RenderingResources::makeSquareTextureCoordinates(bool flipX, bool flipY, double x, double y,
                                                                   double width, double height, float size) {
    const float h = size / 2;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    std::vector<float> v = {fx - h, fy + h, fx + h, fy + h, fx - h, fy - h, fx + h, fy - h};
    const float w32 = static_cast<float>(width), h32 = static_cast<float>(height);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] /= (i % 2 == 0) ? w32 : h32;
    // Even entries are x and odd ones y: flipX swaps left with right in both rows, flipY swaps
    // bottom with top in both columns.
    if (flipX) std::swap(v[0], v[2]), std::swap(v[4], v[6]);
    if (flipY) std::swap(v[1], v[5]), std::swap(v[3], v[7]);
    return v;
}

Transform RenderingResources::makeStampTransform(double x, double y, float size, double width, double height) {
    Transform transform;
    // The centre goes to clip space with y turned up: (50, 50) in 100 x 200 becomes (0, 0.5). The
    // quad is 2 units wide, as is clip space, so the scale is simply the covered share: size 20
    // gives 0.2 and 0.1.
    transform.position = {static_cast<float>(2 * (x / width) - 1), static_cast<float>(2 * (1 - y / height) - 1), 0};
    transform.scale = {static_cast<float>(double(size) / width), static_cast<float>(double(size) / height), 0};
    return transform;
}

std::shared_ptr<MTLBuffer> RenderingResources::makeBuffer(const std::vector<float>& array) {
    if (array.empty()) fatalError("makeBuffer: empty array");
    return shared().device->makeBuffer(array.data(), array.size() * sizeof(float));
}

std::pair<MTLSize, MTLSize> RenderingResources::threadGroups(std::size_t width, std::size_t height) {
    // Covers the whole grid at the price of some surplus: 100 pixels get 7 groups, or 112 threads,
    // and 32 pixels get 3 groups. Kernels therefore see positions past the edge.
    return {MTLSize{width / 16 + 1, height / 16 + 1, 1}, MTLSize{16, 16, 1}};
}

void RenderingResources::flush() {
    // An empty buffer on the same queue completes after those committed before it, so waiting for
    // it waits for them. Work encoded but not yet committed is not covered, and the calling thread
    // blocks.
    auto buffer = shared().commandQueue->makeCommandBuffer();
    buffer->label = "Flush CommandBuffer";
    buffer->commit();
    buffer->waitUntilCompleted();
}

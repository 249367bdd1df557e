#pragma once
// The application's Metal state: device, the one command queue, the default library, the
// standard quad, the texture cache and the brush textures; plus the texture helpers.

#include <memory>
#include <utility>
#include <vector>

#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/Metal/Metal.h"
#include "Src/Rendering/Transform.h"

class UIImage;

class RenderingResources {
public:
    // Created on first use (thread-safe) and kept for the life of the process.
    static RenderingResources& shared();

    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> commandQueue;
    std::shared_ptr<MTLLibrary> defaultLibrary;
    std::shared_ptr<MTLBuffer> standardVertexBuffer;
    std::shared_ptr<MTLBuffer> standardTextureBuffer;
    std::shared_ptr<MTLFunction> standardVertexFunction;
    std::shared_ptr<MTLFunction> standardTransformVertexFunction;
    CVMetalTextureCacheRef metalTextureCacheRef;
    bool isSmoothBrush = true;
    std::shared_ptr<MTLTexture> solidburshTexture;
    std::shared_ptr<MTLTexture> smoothBrushTexture;

    // smoothBrushTexture while isSmoothBrush, else solidburshTexture.
    std::shared_ptr<MTLTexture> brushTexture() const;

    // A bgra8Unorm texture of the picture's point size (truncated); null for no picture or a failure.
    static std::shared_ptr<MTLTexture> makeTexture(const std::shared_ptr<UIImage>& image);
    // Whether makeTexture copies the picture's pixels unchanged (upright, one pixel per point):
    // the picture is then already what reading the new texture back would give.
    static bool makesTextureVerbatim(const UIImage& image);
    // A render target of the truncated size; contents undefined. A size the device refuses stops.
    static std::shared_ptr<MTLTexture> makeEmptyTexture(double width, double height);
    // The size x size square centred on (x, y), normalised, in the standard quad's corner order.
    static std::vector<float> makeSquareTextureCoordinates(bool flipX, bool flipY, double x, double y, double width,
                                                           double height, float size);
    static Transform makeStampTransform(double x, double y, float size, double width, double height);
    static std::shared_ptr<MTLBuffer> makeBuffer(const std::vector<float>& array);
    template <typename T>
    static std::shared_ptr<MTLBuffer> makeValueBuffer(const T& value) {
        return shared().device->makeBuffer(&value, sizeof(T));
    }
    // (thread groups per grid, threads per group): (w / 16 + 1, h / 16 + 1, 1) and (16, 16, 1).
    static std::pair<MTLSize, MTLSize> threadGroups(std::size_t width, std::size_t height);
    // Waits until every command buffer committed before has completed.
    static void flush();

    RenderingResources(const RenderingResources&) = delete;
    RenderingResources& operator=(const RenderingResources&) = delete;

private:
    RenderingResources();
};

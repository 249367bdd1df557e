/*
 * Turns shader names into pipelines and wraps the encoding steps that drawers repeat, on the
 * device, library and queue held by RenderingResources. A render caller takes a command buffer,
 * opens a pass, binds its inputs, calls drawQuad and commits; a compute pass does all of this
 * inside encodeDispatch. Failures differ by path: a pipeline that cannot be built comes back null,
 * a render pass without its buffer or encoder ends in fatalError, and a dispatch that lacks its
 * pipeline, output, buffer or encoder is skipped silently.
 */
#include "Src/Rendering/DrawerPipeline.h"

#include "Platform/Foundation/Log.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

void reportFailure(const std::string& error) { Log::print("Pipeline State Creation Error: " + error); }

void applyBlending(MTLRenderPipelineColorAttachmentDescriptor& attachment, DrawerBlending blending) {
    if (blending == DrawerBlending::off) return;
    attachment.isBlendingEnabled = true;
    attachment.rgbBlendOperation = MTLBlendOperation::add;
    attachment.alphaBlendOperation = MTLBlendOperation::add;
    // The factor depends on whether the shader's colour is already multiplied by its alpha.
    // Half-transparent red over white gives red 1, green and blue 0.5 either way: straight (1, 0,
    // 0) is scaled by 0.5 here, premultiplied (0.5, 0, 0) is taken as it is. The wrong choice
    // would darken or over-brighten soft edges.
    const MTLBlendFactor source =
        blending == DrawerBlending::sourceOver ? MTLBlendFactor::sourceAlpha : MTLBlendFactor::one;
    attachment.sourceRGBBlendFactor = source;
    attachment.sourceAlphaBlendFactor = source;
    attachment.destinationRGBBlendFactor = MTLBlendFactor::oneMinusSourceAlpha;
    attachment.destinationAlphaBlendFactor = MTLBlendFactor::oneMinusSourceAlpha;
}

}  // namespace

std::shared_ptr<MTLRenderPipelineState> DrawerPipeline::makeRender(const std::shared_ptr<MTLFunction>& vertexFunction,
                                                                   const std::string& fragmentName,
                                                                   DrawerBlending blending) {
    auto& resources = RenderingResources::shared();
    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertexFunction;
    descriptor.fragmentFunction = resources.defaultLibrary->makeFunction(fragmentName);
    // Metal wants the pipeline's format to match the attachment's, so these pipelines draw only
    // into bgra8Unorm targets.
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormat::bgra8Unorm;
    applyBlending(descriptor.colorAttachments[0], blending);
    std::string error;
    auto state = resources.device->makeRenderPipelineState(descriptor, error);
    // The null state is still returned, so callers have to test it before they draw.
    if (!state) reportFailure(error);
    return state;
}

std::shared_ptr<MTLRenderPipelineState> DrawerPipeline::makeRender(const std::string& vertexName,
                                                                   const std::string& fragmentName,
                                                                   DrawerBlending blending) {
    return makeRender(RenderingResources::shared().defaultLibrary->makeFunction(vertexName), fragmentName, blending);
}

std::shared_ptr<MTLComputePipelineState> DrawerPipeline::makeCompute(const std::string& kernelName) {
    auto& resources = RenderingResources::shared();
    auto function = resources.defaultLibrary->makeFunction(kernelName);
    if (!function) return nullptr;
    std::string error;
    auto state = resources.device->makeComputePipelineState(function, error);
    if (!state) reportFailure(error);
    return state;
}

std::shared_ptr<MTLCommandBuffer> DrawerPipeline::newCommandBuffer() {
    auto buffer = RenderingResources::shared().commandQueue->makeCommandBuffer();
    // Callers use the result without a test, so a missing buffer stops here with a clear message.
    if (!buffer) fatalError("No command buffer from the shared queue");
    return buffer;
}

std::shared_ptr<MTLRenderCommandEncoder> DrawerPipeline::beginPass(
    const std::shared_ptr<MTLCommandBuffer>& commandBuffer, const std::shared_ptr<MTLTexture>& target,
    MTLLoadAction loadAction, std::optional<MTLClearColor> clearColor) {
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = loadAction;
    // The colour matters only with the clear action; under load it has no effect.
    if (clearColor) pass.colorAttachments[0].clearColor = *clearColor;
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    if (!encoder) fatalError("No render command encoder");
    return encoder;
}

void DrawerPipeline::bindQuad(MTLRenderCommandEncoder& encoder, const std::vector<float>& vertices,
                              const std::vector<float>& textureCoordinates) {
    auto& resources = RenderingResources::shared();
    // Each array falls back on its own, so a caller can give custom coordinates with the standard
    // vertices. A given array must describe four vertices in strip order, because drawQuad draws
    // that many.
    encoder.setVertexBuffer(
        vertices.empty() ? resources.standardVertexBuffer : RenderingResources::makeBuffer(vertices), 0, 0);
    encoder.setVertexBuffer(textureCoordinates.empty() ? resources.standardTextureBuffer
                                                       : RenderingResources::makeBuffer(textureCoordinates),
                            0, 1);
}

void DrawerPipeline::drawQuad(MTLRenderCommandEncoder& encoder) {
    // Four strip vertices make two triangles, 0-1-2 and 1-2-3, which share an edge.
    encoder.drawPrimitives(MTLPrimitiveType::triangleStrip, 0, 4);
    // The encoder is finished after this, so all bindings come before drawQuad and each pass draws
    // one quad. Metal also requires the end before the next pass opens or the buffer is committed.
    encoder.endEncoding();
}

namespace {

// One pass over the output (the last texture), buffers bound at 0, 1, ... in order.
void encodeDispatch(const std::shared_ptr<MTLComputePipelineState>& pipeline,
                    std::initializer_list<std::shared_ptr<MTLTexture>> textures,
                    std::initializer_list<std::shared_ptr<MTLBuffer>> buffers,
                    const std::shared_ptr<MTLDrawable>& drawable, const TextureRegion* region = nullptr) {
    // An empty list has to be ruled out before its last element is read below.
    if (!pipeline || textures.size() == 0) return;
    const auto& output = *(textures.end() - 1);
    if (!output) return;
    auto commandBuffer = RenderingResources::shared().commandQueue->makeCommandBuffer();
    if (!commandBuffer) return;
    auto encoder = commandBuffer->makeComputeCommandEncoder();
    if (!encoder) return;
    encoder->setComputePipelineState(pipeline);
    std::size_t index = 0;
    for (const auto& texture : textures) encoder->setTexture(texture, index++);
    index = 0;
    for (const auto& buffer : buffers) {
        // An absent buffer is not bound but still uses up its slot, so those after it keep their
        // numbers: {a, null, c} binds 0 and 2, and a region then goes to 3.
        if (buffer) encoder->setBuffer(buffer, 0, index);
        ++index;
    }
    // setBytes copies the region, so the pointer need only last for this call.
    if (region) encoder->setBytes(region, sizeof(*region), index);
    // With a region the grid is sized by it, so a small change on a large output costs only a
    // small dispatch.
    const auto groups = region ? RenderingResources::threadGroups(region->width, region->height)
                               : RenderingResources::threadGroups(output->width(), output->height());
    encoder->dispatchThreadgroups(groups.first, groups.second);
    encoder->endEncoding();
    // Metal takes a present request only before the commit.
    if (drawable) commandBuffer->present(drawable);
    commandBuffer->commit();
}

}  // namespace

void DrawerPipeline::dispatch(const std::shared_ptr<MTLComputePipelineState>& pipeline,
                              std::initializer_list<std::shared_ptr<MTLTexture>> textures,
                              const std::shared_ptr<MTLBuffer>& buffer, const std::shared_ptr<MTLDrawable>& drawable) {
    // A null buffer still makes a list of one entry; its slot is then left unbound.
    encodeDispatch(pipeline, textures, {buffer}, drawable);
}

void DrawerPipeline::dispatchOverRegion(const std::shared_ptr<MTLComputePipelineState>& pipeline,
                                        std::initializer_list<std::shared_ptr<MTLTexture>> textures,
                                        std::initializer_list<std::shared_ptr<MTLBuffer>> buffers,
                                        const TextureRegion& region) {
    // An empty region has no pixels to change, and returning here keeps a zero-sized grid from
    // being dispatched.
    if (region.width == 0 || region.height == 0) return;
    encodeDispatch(pipeline, textures, buffers, nullptr, &region);
}

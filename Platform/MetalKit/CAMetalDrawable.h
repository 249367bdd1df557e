#pragma once
// A drawable of a Metal layer: a texture that presenting hands to the layer's contents.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Metal/MTLDrawable.h"
#include "Platform/Metal/MTLTexture.h"

class CAMetalDrawable : public MTLDrawable {
public:
    using PresentHandler = std::function<void(const std::shared_ptr<MTLTexture>&)>;
    // Also told the part of the texture that changed (see setChangedRegion), if one was given.
    using RegionPresentHandler =
        std::function<void(const std::shared_ptr<MTLTexture>&, const std::optional<MTLRegion>&)>;

    CAMetalDrawable(std::shared_ptr<MTLTexture> texture, PresentHandler onPresent)
        : texture_(std::move(texture)) {
        if (onPresent)
            onPresent_ = [handler = std::move(onPresent)](const std::shared_ptr<MTLTexture>& presented,
                                                         const std::optional<MTLRegion>&) { handler(presented); };
    }
    CAMetalDrawable(std::shared_ptr<MTLTexture> texture, RegionPresentHandler onPresent)
        : texture_(std::move(texture)), onPresent_(std::move(onPresent)) {}

    const std::shared_ptr<MTLTexture>& texture() const { return texture_; }
    // The texture comes holding the frame the layer shows; a drawer that redraws only a part
    // says which, and the layer then takes only that part from it.
    void setChangedRegion(const MTLRegion& region) { changedRegion_ = region; }
    const std::optional<MTLRegion>& changedRegion() const { return changedRegion_; }
    void present() override {
        if (onPresent_) onPresent_(texture_, changedRegion_);
    }

private:
    std::shared_ptr<MTLTexture> texture_;
    RegionPresentHandler onPresent_;
    std::optional<MTLRegion> changedRegion_;
};

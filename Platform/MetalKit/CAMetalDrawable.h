#pragma once
// A drawable of a Metal layer: a texture that presenting hands to the layer's contents.

#include <functional>
#include <memory>

#include "Platform/Metal/MTLDrawable.h"
#include "Platform/Metal/MTLTexture.h"

class CAMetalDrawable : public MTLDrawable {
public:
    using PresentHandler = std::function<void(const std::shared_ptr<MTLTexture>&)>;

    CAMetalDrawable(std::shared_ptr<MTLTexture> texture, PresentHandler onPresent)
        : texture_(std::move(texture)), onPresent_(std::move(onPresent)) {}

    const std::shared_ptr<MTLTexture>& texture() const { return texture_; }
    void present() override {
        if (onPresent_) onPresent_(texture_);
    }

private:
    std::shared_ptr<MTLTexture> texture_;
    PresentHandler onPresent_;
};

#include "Platform/MetalKit/CAMetalLayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/QuartzCore/CADamage.h"

namespace {

// Drawables in flight at once; a drawer that holds more gets unpooled ones.
constexpr std::size_t kPoolSize = 3;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

// B, G, R, A and R, G, B, A exchange red and blue, both ways.
inline std::uint32_t swapRedBlue(std::uint32_t pixel) {
    return (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

// Pixels to move per chunk of rows: a small part is not worth waking the row pool, but a brush
// move's part (a few hundred rows) is.
int rowsPerChunk(int width) { return std::max(1, (1 << 14) / std::max(1, width)); }

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

Box boxOf(const CGRect& rect) {
    return {static_cast<int>(rect.minX()), static_cast<int>(rect.minY()), static_cast<int>(rect.width()),
            static_cast<int>(rect.height())};
}

// One row of width pixels, red and blue exchanged or not. Whole pixels as words: a loop the
// compiler vectorises.
void copyRow(const std::uint8_t* from, std::uint8_t* to, int width, bool swap) {
    if (!swap) {
        std::memcpy(to, from, std::size_t(width) * 4);
        return;
    }
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, from + x * 4, 4);
        pixel = swapRedBlue(pixel);
        std::memcpy(to + x * 4, &pixel, 4);
    }
}

// Copies the box of a 4-byte texture into the same box of native R, G, B, A rows.
void copyToPicture(const MTLTexture& texture, std::uint8_t* picture, const Box& box) {
    const bool swap = texture.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    const std::size_t rowBytes = texture.width() * 4, left = std::size_t(box.x) * 4;
    MTLParallel::forRows(box.y, box.y + box.height, rowsPerChunk(box.width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            copyRow(texture.row(std::size_t(y)) + left, picture + std::size_t(y) * rowBytes + left, box.width, swap);
    });
}

// The way back: the box of the picture into the same box of the texture.
void copyToTexture(const CGImage& picture, MTLTexture& texture, const Box& box) {
    const bool swap = texture.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    const std::size_t left = std::size_t(box.x) * 4;
    MTLParallel::forRows(box.y, box.y + box.height, rowsPerChunk(box.width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            copyRow(picture.row(y) + left, texture.row(std::size_t(y)) + left, box.width, swap);
    });
}

// How many pixels of the box are not opaque; rows of 4-byte pixels with alpha last.
template <typename Row>
std::size_t translucentInBox(Row row, const Box& box) {
    std::atomic<std::size_t> total{0};
    MTLParallel::forRows(box.y, box.y + box.height, rowsPerChunk(box.width), [&](int y0, int y1) {
        std::size_t count = 0;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = row(y) + std::size_t(box.x) * 4;
            for (int x = 0; x < box.width; ++x) count += p[x * 4 + 3] != 255;
        }
        total.fetch_add(count, std::memory_order_relaxed);
    });
    return total.load();
}

bool samePixelsInBox(const MTLTexture& texture, const CGImage& picture, const Box& box) {
    const bool swap = texture.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    for (int y = box.y; y < box.y + box.height; ++y) {
        const std::uint8_t* a = texture.row(static_cast<std::size_t>(y)) + std::size_t(box.x) * 4;
        const std::uint8_t* b = picture.row(y) + std::size_t(box.x) * 4;
        if (!swap) {
            if (std::memcmp(a, b, std::size_t(box.width) * 4) != 0) return false;
            continue;
        }
        std::uint32_t differs = 0;
        for (int x = 0; x < box.width; ++x) {
            std::uint32_t p, q;
            std::memcpy(&p, a + x * 4, 4);
            std::memcpy(&q, b + x * 4, 4);
            differs |= swapRedBlue(p) ^ q;
        }
        if (differs != 0) return false;
    }
    return true;
}

std::shared_ptr<CGImage> pictureOf(const MTLTexture& texture) {
    const int width = static_cast<int>(texture.width()), height = static_cast<int>(texture.height());
    if (texture.bytesPerPixel() != 4 || width <= 0 || height <= 0) return nullptr;
    auto picture = CGImage::createUnfilled(width, height);
    copyToPicture(texture, picture->mutableData(), {0, 0, width, height});
    return picture;
}

// The rows in which two pictures of one size differ, full width; null when they are the same.
CGRect differingRows(const CGImage& a, const CGImage& b) {
    const std::size_t rowBytes = a.bytesPerRow();
    int first = 0, last = a.height() - 1;
    while (first <= last && std::memcmp(a.row(first), b.row(first), rowBytes) == 0) ++first;
    if (first > last) return CGRect::null();
    while (std::memcmp(a.row(last), b.row(last), rowBytes) == 0) --last;
    return CGRect(0, first, a.width(), last - first + 1);
}

bool sameSize(const CGImage& picture, const MTLTexture& texture) {
    return static_cast<std::size_t>(picture.width()) == texture.width() &&
           static_cast<std::size_t>(picture.height()) == texture.height();
}

}  // namespace

CGImageRef CGImageFromMetalTexture(const MTLTexture& texture) { return pictureOf(texture); }

bool CGImageReadMetalTexture(const MTLTexture& texture, CGImage& picture) {
    if (texture.bytesPerPixel() != 4 || !sameSize(picture, texture)) return false;
    copyToPicture(texture, picture.mutableData(), {0, 0, picture.width(), picture.height()});
    return true;
}

CGSize CAMetalLayer::drawableSize() const {
    if (hasExplicitSize_) return drawableSize_;
    return {bounds().size.width * contentsScale(), bounds().size.height * contentsScale()};
}

void CAMetalLayer::setDrawableSize(const CGSize& size) {
    drawableSize_ = size;
    hasExplicitSize_ = true;
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable() {
    const CGSize size = drawableSize();
    if (!device || !(size.width >= 1 && size.height >= 1)) return nullptr;
    auto descriptor = MTLTextureDescriptor::texture2DDescriptor(pixelFormat, static_cast<std::size_t>(size.width),
                                                                static_cast<std::size_t>(size.height), false);
    descriptor.usage =
        MTLTextureUsageRenderTarget | (framebufferOnly ? 0 : MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite);
    auto texture = takeTexture(descriptor);
    if (!texture) return nullptr;
    std::weak_ptr<CALayer> weakLayer = weak_from_this();
    CAMetalDrawable::RegionPresentHandler onPresent = [weakLayer](const std::shared_ptr<MTLTexture>& presented,
                                                                  const std::optional<MTLRegion>& region) {
        if (isMainThread()) {
            if (auto layer = std::static_pointer_cast<CAMetalLayer>(weakLayer.lock()))
                layer->presented(presented, region);
            return;
        }
        // Layers belong to the main thread: the picture is taken here, shown there.
        std::shared_ptr<CGImage> image = pictureOf(*presented);
        DispatchQueue::main()->async([weakLayer, image] {
            if (auto layer = std::static_pointer_cast<CAMetalLayer>(weakLayer.lock())) layer->presentWhole(image);
        });
    };
    return std::make_shared<CAMetalDrawable>(texture, std::move(onPresent));
}

std::shared_ptr<MTLTexture> CAMetalLayer::takeTexture(const MTLTextureDescriptor& descriptor) {
    pool_.erase(std::remove_if(pool_.begin(), pool_.end(),
                               [&](const PooledTexture& pooled) {
                                   const MTLTexture& t = *pooled.texture;
                                   return t.width() != descriptor.width || t.height() != descriptor.height ||
                                          t.pixelFormat() != descriptor.pixelFormat || t.usage() != descriptor.usage;
                               }),
                pool_.end());
    const CGRect whole(0, 0, descriptor.width, descriptor.height);
    for (PooledTexture& pooled : pool_) {
        if (pooled.texture.use_count() != 1) continue;  // still with a drawer or a command buffer
        // Handed out and dropped unpresented: whatever was drawn into it stays there.
        if (pooled.handedOut) pooled.stale = whole;
        bringUpToDate(pooled);
        pooled.handedOut = true;
        return pooled.texture;
    }
    PooledTexture fresh{device->makeTexture(descriptor), whole, true};
    if (!fresh.texture) return nullptr;
    bringUpToDate(fresh);
    if (pool_.size() < kPoolSize) pool_.push_back(fresh);
    return fresh.texture;
}

void CAMetalLayer::bringUpToDate(PooledTexture& pooled) {
    if (pooled.stale.isEmpty()) return;
    // Left stale where the frame shown is not the layer's own picture: a part presented from it
    // then takes the whole texture.
    if (!shown_ || contents() != shown_ || !sameSize(*shown_, *pooled.texture)) return;
    if (pooled.texture->bytesPerPixel() != 4) return;
    copyToTexture(*shown_, *pooled.texture, boxOf(pooled.stale));
    pooled.stale = CGRect::null();
}

void CAMetalLayer::presented(const std::shared_ptr<MTLTexture>& texture, const std::optional<MTLRegion>& region) {
    const CGRect whole(0, 0, texture->width(), texture->height());
    const bool ours = shown_ && contents() == shown_ && sameSize(*shown_, *texture) && texture->bytesPerPixel() == 4;
    const auto pooled =
        std::find_if(pool_.begin(), pool_.end(), [&](const PooledTexture& entry) { return entry.texture == texture; });
    // Only a pooled texture's lag behind the frame shown is known.
    if (region && ours && pooled != pool_.end()) {
        // The changed region is where the drawer changed the frame it was handed; drawables
        // presented since then changed the frame shown, and the texture still holds it as it was
        // there: the contents become the texture, so those places change too.
        const CGRect drawn = CGRect(region->origin.x, region->origin.y, region->size.width, region->size.height)
                                 .integral()
                                 .intersection(whole);
        const CGRect part = drawn.isEmpty() ? pooled->stale : drawn.unionWith(pooled->stale);
        const bool changed = !part.isEmpty() && presentPart(*texture, part);
        frameChanged(texture.get(), changed ? part : CGRect::null());
        ++presentedCount_;
        return;
    }
    // The whole texture as a new picture: what it covers may differ anywhere.
    presentWhole(pictureOf(*texture));
    // The texture holds the frame now shown, changed or not.
    frameChanged(texture.get(), CGRect::null());
}

bool CAMetalLayer::presentPart(const MTLTexture& texture, const CGRect& part) {
    const Box box = boxOf(part);
    if (samePixelsInBox(texture, *shown_, box)) return false;
    std::shared_ptr<CGImage> target;
    CGRect redo = part;
    std::optional<std::size_t> translucent;
    const CGRect lagging = spareStale_.isNull() ? part : spareStale_.unionWith(part);
    const Box rewrite = boxOf(lagging);
    if (spare_ && spare_.use_count() == 1 && sameSize(*spare_, texture)) {
        const std::size_t before = translucentInBox([&](int y) { return spare_->row(y); }, rewrite);
        const std::size_t after = translucentInBox([&](int y) { return texture.row(std::size_t(y)); }, rewrite);
        // The whole's count is needed only where the box holds pixels that are not opaque.
        if (!spareTranslucent_ && (before || after))
            spareTranslucent_ =
                translucentInBox([&](int y) { return spare_->row(y); }, {0, 0, spare_->width(), spare_->height()});
        if (spareTranslucent_) translucent = *spareTranslucent_ - before + after;
        // Rewritten in place only while the whole stays opaque or not as it was: the compositor
        // remembers that of a picture.
        if (!spareTranslucent_ || (*spareTranslucent_ == 0) == (*translucent == 0)) {
            // The spare lags behind in what it missed and in this part; the texture holds both.
            target = spare_;
            redo = lagging;
            copyToPicture(texture, target->mutableData(), rewrite);
        }
    }
    if (!target) target = pictureOf(texture);
    // The shown picture differs from the new one in the part alone: its levels carry over.
    target->updateResampled(redo, shown_.get());
    replaceContents(target, part);
    spare_ = shown_;
    spareTranslucent_ = shownTranslucent_;
    spareStale_ = part;
    shown_ = target;
    shownTranslucent_ = translucent;
    return true;
}

void CAMetalLayer::presentWhole(std::shared_ptr<CGImage> image) {
    ++presentedCount_;
    const CGImageRef previous = contents();
    if (!image) {  // a texture that makes no picture
        if (previous) setContents(nullptr);
        shown_ = spare_ = nullptr;
        shownTranslucent_ = spareTranslucent_ = std::nullopt;
        return;
    }
    const bool comparable = previous && previous->width() == image->width() && previous->height() == image->height();
    const CGRect changed =
        comparable ? differingRows(*previous, *image) : CGRect(0, 0, image->width(), image->height());
    // The same picture again is no change: the screen keeps what it shows.
    if (changed.isNull()) return;
    if (comparable) image->updateResampled(changed, previous.get());
    const bool previousIsOurs = previous && previous == shown_;
    if (comparable)
        replaceContents(image, changed);
    else
        setContents(image);
    spare_ = previousIsOurs ? shown_ : nullptr;
    spareTranslucent_ = previousIsOurs ? shownTranslucent_ : std::nullopt;
    spareStale_ = changed;
    shown_ = image;
    shownTranslucent_.reset();
    frameChanged(nullptr, changed);
    if (!spare_) makeSpareAhead();
}

void CAMetalLayer::makeSpareAhead() {
    if (spareComing_ || !shown_) return;
    spareComing_ = true;
    std::weak_ptr<CALayer> weakLayer = weak_from_this();
    // Only a spare that the layer alone holds is rewritten: the copy holds this one while it reads.
    DispatchQueue::global()->async([weakLayer, source = std::shared_ptr<const CGImage>(shown_)]() mutable {
        std::shared_ptr<CGImage> copy = CGImage::createUnfilled(source->width(), source->height());
        if (copy)
            std::memcpy(copy->mutableData(), source->data(), source->bytesPerRow() * std::size_t(source->height()));
        // Not held while the main thread may make it the spare.
        std::weak_ptr<const CGImage> from = source;
        source.reset();
        DispatchQueue::main()->async([weakLayer, from, copy]() mutable {
            if (auto layer = std::static_pointer_cast<CAMetalLayer>(weakLayer.lock()))
                layer->spareMade(from.lock(), std::move(copy));
        });
    });
}

void CAMetalLayer::spareMade(const CGImageRef& source, std::shared_ptr<CGImage> copy) {
    spareComing_ = false;
    // Equal to the shown picture only while that is still the one copied.
    if (!copy || spare_ || !source || shown_ != source) return;
    spare_ = std::move(copy);
    spareStale_ = CGRect::null();
    spareTranslucent_ = shownTranslucent_;
}

void CAMetalLayer::replaceContents(CGImageRef image, const CGRect& part) {
    // The window host then redraws only where the part shows, unless the layer changed otherwise too.
    const bool firstChange = !CADamage::changed(*this);
    const CGRect earlier = CADamage::contentsPart(*this);
    setContents(std::move(image));
    if (firstChange)
        CADamage::setContentsPart(*this, part);
    else if (!earlier.isNull())
        CADamage::setContentsPart(*this, earlier.unionWith(part));
}

void CAMetalLayer::frameChanged(const MTLTexture* presented, const CGRect& changed) {
    for (PooledTexture& pooled : pool_) {
        if (pooled.texture.get() == presented) {
            pooled.stale = CGRect::null();
            pooled.handedOut = false;
        } else if (!changed.isNull()) {
            pooled.stale = pooled.stale.isNull() ? changed : pooled.stale.unionWith(changed);
        }
    }
}

/*
 * Loads pictures by bundle name, file path or encoded bytes, and draws or re-encodes them with
 * their orientation applied. The loading routes meet in the fromData overloads, which decode the
 * bytes, turn the EXIF tag into an orientation and hand both to create. The bitmap stays as
 * decoded: size, drawing and encoding work the orientation out anew on each call. Drawing goes
 * through bitmapTransform, and encoding first draws into a fresh bitmap through uprightCGImage.
 */
#include "Platform/UIKit/UIImage.h"

#include <cmath>

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIScreen.h"

namespace {

bool swapsAxes(UIImageOrientation o) {
    return o == UIImageOrientation::left || o == UIImageOrientation::right || o == UIImageOrientation::leftMirrored ||
           o == UIImageOrientation::rightMirrored;
}

// Tags 5 to 8 are the sideways ones and map to the four cases swapsAxes accepts. Tag 1 and
// anything outside 1 to 8 become up.
UIImageOrientation fromExif(int tag) {
    switch (tag) {
    case 2: return UIImageOrientation::upMirrored;
    case 3: return UIImageOrientation::down;
    case 4: return UIImageOrientation::downMirrored;
    case 5: return UIImageOrientation::leftMirrored;
    case 6: return UIImageOrientation::right;
    case 7: return UIImageOrientation::rightMirrored;
    case 8: return UIImageOrientation::left;
    default: return UIImageOrientation::up;
    }
}

// Bitmap (0...1, y down) to the displayed picture (0...1, y down).
CGAffineTransform orientationTransform(UIImageOrientation o) {
    // A point (x, y) goes to (a*x + c*y + tx, b*x + d*y + ty). For right, the bitmap's top left
    // (0, 0) lands at (1, 0) and its top right (1, 0) at (1, 1): a quarter turn clockwise.
    switch (o) {
    case UIImageOrientation::up: return {1, 0, 0, 1, 0, 0};
    case UIImageOrientation::down: return {-1, 0, 0, -1, 1, 1};
    case UIImageOrientation::left: return {0, -1, 1, 0, 0, 1};
    case UIImageOrientation::right: return {0, 1, -1, 0, 1, 0};
    case UIImageOrientation::upMirrored: return {-1, 0, 0, 1, 1, 0};
    case UIImageOrientation::downMirrored: return {1, 0, 0, -1, 0, 1};
    case UIImageOrientation::leftMirrored: return {0, 1, 1, 0, 0, 0};
    case UIImageOrientation::rightMirrored: return {0, -1, -1, 0, 1, 1};
    }
    return {};
}

std::optional<std::string> lookup(const std::string& name, const std::string& type) {
    return Bundle::main().pathForResource(name, type);
}

}  // namespace

// size() divides by the scale, so zero, negative and NaN scales become 1. The bitmap is not
// checked here; create refuses a null one, which size() and bitmapTransform would dereference.
UIImage::UIImage(CGImageRef cgImage, CGFloat scale, UIImageOrientation orientation)
    : cgImage_(std::move(cgImage)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

UIImageRef UIImage::create(CGImageRef cgImage, CGFloat scale, UIImageOrientation orientation) {
    if (!cgImage) return nullptr;
    return std::make_shared<UIImage>(std::move(cgImage), scale, orientation);
}

UIImageRef UIImage::named(const std::string& name) {
    if (name.empty()) return nullptr;
    // Prefer the variant that matches the screen, then the others, as the platform does.
    const int screen = static_cast<int>(std::lround(UIScreen::main()->scale()));
    // On a 2x screen the order is 2, 3, 1; on a 1x screen it is 1, 3, 2.
    std::vector<int> scales{screen};
    for (int s : {3, 2, 1})
        if (s != screen) scales.push_back(s);
    // The type is the outer loop, so a png of any scale wins over a jpg that matches the screen.
    // The first path found settles the search: if that file can't be read or decoded the result is
    // nullptr, and no other variant is tried.
    auto find = [&scales](const std::string& base, const std::vector<std::string>& types) -> UIImageRef {
        for (const std::string& type : types) {
            for (int s : scales) {
                const std::string variant = s == 1 ? base : base + "@" + std::to_string(s) + "x";
                if (auto path = lookup(variant, type)) {
                    auto data = Data::contentsOfFile(*path);
                    return data ? fromData(*data, s) : nullptr;
                }
            }
        }
        return nullptr;
    };
    // "Eraser.png" names the file type too; its "@2x" and "@3x" variants still count.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        // The dot may also belong to the name itself: "icon.v2" is first sought as type "v2", and
        // when that yields no picture the whole name is tried with the usual types below.
        if (auto picture = find(name.substr(0, dot), {name.substr(dot + 1)})) return picture;
    }
    return find(name, {"png", "jpg", "jpeg"});
}

UIImageRef UIImage::contentsOfFile(const std::string& path) {
    auto data = Data::contentsOfFile(path);
    if (!data) return nullptr;
    // "name@2x.png" carries its scale in the name.
    CGFloat scale = 1;
    const std::size_t at = path.rfind('@');
    if (at != std::string::npos && at + 3 <= path.size() && path[at + 2] == 'x' && path.find('/', at) == std::string::npos &&
        (path[at + 1] == '2' || path[at + 1] == '3'))
        scale = path[at + 1] - '0';
    return fromData(*data, scale);
}

UIImageRef UIImage::fromData(const std::uint8_t* bytes, std::size_t count, CGFloat scale) {
    auto decoded = CGImageCodec::decode(bytes, count);
    if (!decoded) return nullptr;
    return create(decoded->image, scale, fromExif(decoded->exifOrientation));
}

UIImageRef UIImage::fromData(const Data& data, CGFloat scale) { return fromData(data.data(), data.size(), scale); }

// The scale is used as given, so a bitmap decoded at half its size also reports half the points.
UIImageRef UIImage::fromData(const Data& data, CGFloat scale, int minimumSide) {
    auto decoded = CGImageCodec::decode(data.data(), data.size(), minimumSide);
    if (!decoded) return nullptr;
    return create(decoded->image, scale, fromExif(decoded->exifOrientation));
}

// A 400 by 300 bitmap at scale 2 measures 200 by 150 points when up and 150 by 200 when right.
CGSize UIImage::size() const {
    const CGFloat w = cgImage_->width() / scale_, h = cgImage_->height() / scale_;
    return swapsAxes(orientation_) ? CGSize{h, w} : CGSize{w, h};
}

// Works on a copy, because other holders of the same UIImageRef must not see their mode change.
UIImageRef UIImage::withRenderingMode(UIImageRenderingMode mode) const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

// The steps apply in order: pixels to the unit square, the turn or flip inside it, then the unit
// square onto rect. A 40 by 30 bitmap turned right into (0, 0, 30, 40) sends its corner (40, 0) to
// (1, 0), then (1, 1), then (30, 40).
CGAffineTransform UIImage::bitmapTransform(const CGRect& rect) const {
    return CGAffineTransform::scale(1.0 / cgImage_->width(), 1.0 / cgImage_->height())
        .concatenating(orientationTransform(orientation_))
        .concatenating(CGAffineTransform{rect.size.width, 0, 0, rect.size.height, rect.origin.x, rect.origin.y});
}

CGImageRef UIImage::uprightCGImage() const {
    if (orientation_ == UIImageOrientation::up) return cgImage_;
    const int w = swapsAxes(orientation_) ? cgImage_->height() : cgImage_->width();
    const int h = swapsAxes(orientation_) ? cgImage_->width() : cgImage_->height();
    auto context = CGContext::create(nullptr, w, h, 8, 0, kCGImageAlphaPremultipliedLast);
    if (!context) return nullptr;
    // Whole-pixel turns and flips: sample exactly, without smoothing.
    context->setInterpolationQuality(CGInterpolationQuality::none);
    // A bitmap context starts with y up, while bitmapTransform expects y down; y becomes h - y,
    // without which the result would be upside down.
    context->concatenate({1, 0, 0, -1, 0, static_cast<CGFloat>(h)});
    context->drawImage(cgImage_, bitmapTransform(CGRect(0, 0, w, h)));
    return context->makeImage();
}

std::optional<Data> UIImage::pngData() const {
    const CGImageRef upright = uprightCGImage();
    if (!upright) return std::nullopt;
    auto bytes = CGImageCodec::encodePNG(*upright);
    if (!bytes) return std::nullopt;
    return Data(std::move(*bytes));
}

std::optional<Data> UIImage::jpegData(CGFloat compressionQuality) const {
    const CGImageRef upright = uprightCGImage();
    if (!upright) return std::nullopt;
    auto bytes = CGImageCodec::encodeJPEG(*upright, compressionQuality);
    if (!bytes) return std::nullopt;
    return Data(std::move(*bytes));
}

void UIImage::draw(CGPoint at) const { draw(CGRect(at, size())); }

void UIImage::draw(const CGRect& in) const {
    if (CGContextRef context = UIGraphicsGetCurrentContext()) draw(*context, in);
}

void UIImage::draw(const CGRect& in, CGBlendMode blendMode, CGFloat alpha) const {
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The saved state keeps the blend mode and alpha from leaking into whatever is drawn next.
    context->saveGState();
    context->setBlendMode(blendMode);
    context->setAlpha(alpha);
    draw(*context, in);
    context->restoreGState();
}

void UIImage::draw(CGContext& context, const CGRect& in) const { context.drawImage(cgImage_, bitmapTransform(in)); }

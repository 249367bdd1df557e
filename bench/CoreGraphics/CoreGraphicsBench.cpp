// Drawing throughput on an editor-sized (2048 x 1536) bitmap. Every case reports the
// bytes of the target it touches, so its rate reads directly against the memcpy line.
// Cases with a "general" argument run once on the rectangle and byte paths (0) and once on
// the general rasteriser and float compositor they stand in for (1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "tests/Support/PictureFiles.h"
#include "tests/Support/ProfiledPictures.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;
constexpr std::int64_t kBytes = static_cast<std::int64_t>(kWidth) * kHeight * 4;

CGContextRef makeTarget() { return CGContext::create(nullptr, kWidth, kHeight, 8, 0, kCGImageAlphaPremultipliedLast); }

CGImageRef makePicture(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(i * 7);
    return CGImage::create(width, height, std::move(pixels));
}

// Chooses the drawing paths for one case from its "general" argument.
class Paths {
public:
    explicit Paths(std::int64_t general) { CGContext::setGeneralPathsOnly(general != 0); }
    ~Paths() { CGContext::setGeneralPathsOnly(false); }
};

void finish(benchmark::State& state, const CGContextRef& context) {
    benchmark::DoNotOptimize(context->data());
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void MemcpyReference(benchmark::State& state) {
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void FillRect(benchmark::State& state) {
    const Paths paths(state.range(0));
    auto context = makeTarget();
    context->setFillColor({0.2, 0.4, 0.6, 0.5});
    for (auto _ : state) context->fill(CGRect(0, 0, kWidth, kHeight));
    finish(state, context);
}

// A layer's opaque background on fractional edges, clipped to fractional bounds.
void FillOpaqueInClip(benchmark::State& state) {
    const Paths paths(state.range(0));
    auto context = makeTarget();
    context->clip(CGRect(0.5, 0.25, kWidth - 1, kHeight - 0.5));
    context->setFillColor({0.2, 0.4, 0.6, 1});
    for (auto _ : state) context->fill(CGRect(0.25, 0, kWidth, kHeight));
    finish(state, context);
}

void FillStarPath(benchmark::State& state) {
    auto context = makeTarget();
    CGPath star;
    for (int i = 0; i < 10; ++i) {
        const double angle = i * M_PI / 5, r = (i % 2) ? 300 : 760;
        const CGPoint p{1024 + r * std::sin(angle), 768 + r * std::cos(angle)};
        i == 0 ? star.move(p) : star.addLine(p);
    }
    star.closeSubpath();
    star.addEllipse(CGRect(100, 100, 1848, 1336));
    context->setFillColor({1, 0, 0, 0.8});
    for (auto _ : state) {
        context->addPath(star);
        context->fillPath(CGPathFillRule::evenOdd);
    }
    finish(state, context);
}

void StrokeRoundPolyline(benchmark::State& state) {
    auto context = makeTarget();
    context->setLineWidth(24);
    context->setLineCap(CGLineCap::round);
    context->setLineJoin(CGLineJoin::round);
    context->setStrokeColor({1, 1, 1, 1});
    for (auto _ : state) {
        context->move({0, 768});
        for (int x = 0; x <= kWidth; x += 16) context->addLine({double(x), 768 + 600 * std::sin(x / 150.0)});
        context->strokePath();
    }
    finish(state, context);
}

void DrawImage(benchmark::State& state) {
    const Paths paths(state.range(1));
    auto context = makeTarget();
    const auto picture = makePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 3 / 4);
    context->setInterpolationQuality(CGInterpolationQuality::high);
    for (auto _ : state) context->draw(picture, CGRect(0, 0, kWidth, kHeight));
    finish(state, context);
}

void LinearGradient(benchmark::State& state) {
    auto context = makeTarget();
    auto gradient = CGGradient::create({{1, 0, 0, 1}, {0, 0, 1, 1}});
    for (auto _ : state) context->drawLinearGradient(*gradient, {0, 0}, {kWidth, kHeight}, 0);
    finish(state, context);
}

}  // namespace

// A 24-megapixel camera JPEG (6000 x 4000) decoded as stored (0) and with an Adobe RGB profile
// converted to sRGB (1): the conversion should cost well under the decode itself.
void DecodeCameraJPEG(benchmark::State& state) {
    static const PictureFiles::Bytes plain = PictureFiles::jpeg(6000, 4000);
    static const PictureFiles::Bytes profiled =
        ProfiledPictures::jpegWithICC(plain, ProfiledPictures::icc(ProfiledPictures::Profile::adobeRGB));
    const PictureFiles::Bytes& file = state.range(0) ? profiled : plain;
    for (auto _ : state) benchmark::DoNotOptimize(CGImageCodec::decode(file.data(), file.size()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(6000) * 4000 * 4);
}

// A 12-megapixel phone photo with a Display P3 profile, decoded whole (side 0) and for the grid
// (its shorter side kept at 256, an eighth of it). The first picture of a profile builds its
// transform (kept 0: the profile's bytes differ at every decode, through its ID); every later one
// finds it kept (kept 1).
void DecodeProfiledPhoto(benchmark::State& state) {
    static const ProfiledPictures::Bytes profile = ProfiledPictures::icc(ProfiledPictures::Profile::displayP3);
    static PictureFiles::Bytes file = ProfiledPictures::jpegWithICC(PictureFiles::jpeg(4000, 3000), profile);
    static const std::size_t id =
        std::search(file.begin(), file.end(), profile.begin(), profile.end()) - file.begin() + 84;
    static std::uint32_t fresh = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            ++fresh;
            std::memcpy(&file[id], &fresh, sizeof fresh);
        }
        benchmark::DoNotOptimize(CGImageCodec::decode(file.data(), file.size(), static_cast<int>(state.range(1))));
    }
}

BENCHMARK(MemcpyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRect)->ArgName("general")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FillOpaqueInClip)->ArgName("general")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FillStarPath)->Unit(benchmark::kMillisecond);
BENCHMARK(StrokeRoundPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawImage)
    ->ArgNames({"size", "general"})
    ->ArgsProduct({{2048, 1024, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LinearGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCameraJPEG)->ArgName("profile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeProfiledPhoto)
    ->ArgNames({"kept", "side"})
    ->ArgsProduct({{0, 1}, {256, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();

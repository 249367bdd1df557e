#pragma once
// A TorchScript network loaded once and run on a picture and a mask given as float planes.
// LibTorch stays inside the .cpp file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TorchModule {
public:
    // nullptr when the file cannot be loaded (logged).
    static std::shared_ptr<TorchModule> initWithFileAtPath(const std::string& path);
    ~TorchModule();

    // image: 3 planes of width × height floats (R, G, B), mask: one plane; square sizes only.
    // Packed RGB bytes of the network's output, or absent when the forward pass fails.
    std::optional<std::vector<std::uint8_t>> getInpaintedImage(float* image, float* mask, int width, int height);

    // A network output value as a byte: scaled by 255, truncated, saturated to 0…255 (NaN gives 0).
    static std::uint8_t byteFromOutput(float value);

    struct Impl;

private:
    explicit TorchModule(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

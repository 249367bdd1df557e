/*
 * Sizes the value storage from the product of the shape's dimensions.
 */
#include "Platform/CoreML/MLMultiArray.h"

#include <functional>
#include <numeric>

namespace {
size_t elementCount(const std::vector<std::int64_t>& shape) {
    // An empty shape holds nothing, though the empty product would be 1.
    if (shape.empty()) return 0;
    return static_cast<size_t>(std::accumulate(shape.begin(), shape.end(), std::int64_t{1}, std::multiplies<>()));
}
}  // namespace

MLMultiArray::MLMultiArray(std::vector<std::int64_t> shape)
    : shape_(std::move(shape)), values_(elementCount(shape_), 0.0f) {}

MLMultiArray::MLMultiArray(std::vector<std::int64_t> shape, std::vector<float> values)
    : shape_(std::move(shape)), values_(std::move(values)) {
    // A short list is padded with zeros and a long one cut: shape {2, 3} keeps exactly 6.
    values_.resize(elementCount(shape_), 0.0f);
}

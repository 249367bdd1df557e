/*
 * Keeps a shape and its flat values together and hands out the raw pointer for bulk access.
 */
#pragma once
// A dense multi-dimensional array of 32-bit floats, row-major over its shape.

#include <cstdint>
#include <memory>
#include <vector>

class MLMultiArray {
public:
    explicit MLMultiArray(std::vector<std::int64_t> shape);
    MLMultiArray(std::vector<std::int64_t> shape, std::vector<float> values);

    const std::vector<std::int64_t>& shape() const { return shape_; }
    std::int64_t count() const { return static_cast<std::int64_t>(values_.size()); }
    float* dataPointer() { return values_.data(); }
    const float* dataPointer() const { return values_.data(); }
    // Takes the flat index, unchecked: in shape {2, 3}, element (1, 2) is at 1 · 3 + 2 = 5.
    float operator[](std::int64_t index) const { return values_[static_cast<size_t>(index)]; }

private:
    // Must stay declared before values_, whose size a constructor computes from it.
    std::vector<std::int64_t> shape_;
    std::vector<float> values_;
};

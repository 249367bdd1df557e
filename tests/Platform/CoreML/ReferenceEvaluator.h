#pragma once
// A second, deliberately plain way to run a .tflite model: NHWC float arrays and one loop per
// output sample, following the format's definitions of each operator (same padding, average
// pools that skip padding, the three resize modes). The interpreter is checked against it.

#include "Platform/CoreML/TFLiteModel.h"

#include <vector>

struct ReferenceTensor {
    std::vector<int> shape;
    std::vector<float> values;
};

// Outputs of the model, in its output order, for the given inputs (in its input order).
std::vector<ReferenceTensor> evaluateReference(const TFLiteModel& model, const std::vector<ReferenceTensor>& inputs);

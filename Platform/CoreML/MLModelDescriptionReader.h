#pragma once
// Reads a compiled model's description "model.json": named image or multi-array
// inputs and outputs. The file travels with downloaded models, so any text is expected.

#include "Platform/CoreML/MLModel.h"

#include <string>

// Throws MLModelError when the text is no description of a usable model.
MLModelDescription readModelDescription(const std::string& text);

/*
 * Composes a layer's placement matrix; each GLKit call multiplies on the right, so points meet the
 * last step first.
 */
#include "Src/Rendering/TransformationModel.h"

GLKMatrix4 TransformationModel::matrix(float a, float b) const {
    GLKMatrix4 m = GLKMatrix4Identity;
    m = GLKMatrix4Translate(m, static_cast<float>(translation.width), static_cast<float>(translation.height), 0);
    m = GLKMatrix4Scale(m, static_cast<float>(scale.width), static_cast<float>(scale.height), 1);
    m = GLKMatrix4Scale(m, 1, a, 1);
    m = GLKMatrix4Rotate(m, static_cast<float>(rotation), 0, 0, 1);
    // Paired with the scale by a above, so the rotation between them doesn't skew.
    m = GLKMatrix4Scale(m, 1, 1 / a, 1);
    // For positive values, a = 1, b = 2 doubles x; a = b scales nothing.
    const float layerOverCanvas = b / a, canvasOverLayer = a / b;
    if (layerOverCanvas > canvasOverLayer) return GLKMatrix4Scale(m, layerOverCanvas, 1, 1);
    return GLKMatrix4Scale(m, 1, canvasOverLayer, 1);
}

void TransformationModel::reset() {
    rotation = 0;
    scale = {1, 1};
    translation = {0, 0};
}

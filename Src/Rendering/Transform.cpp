/*
 * Builds a quad's model matrix from row-major arrays, transposing only the final product into simd
 * columns.
 */
#include "Src/Rendering/Transform.h"

#include <cmath>

namespace {

using Matrix = float[4][4];  // [row][column]

// out must not be a or b: entries are written while later ones still read the inputs.
void multiply(const Matrix a, const Matrix b, Matrix out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
}

}  // namespace

simd_float4x4 Transform::modelMatrix() const {
    const float cx = std::cos(rotation.x), sx = std::sin(rotation.x);
    const float cy = std::cos(rotation.y), sy = std::sin(rotation.y);
    const float cz = std::cos(rotation.z), sz = std::sin(rotation.z);
    const Matrix rx = {{1, 0, 0, 0}, {0, cx, -sx, 0}, {0, sx, cx, 0}, {0, 0, 0, 1}};
    const Matrix ry = {{cy, 0, sy, 0}, {0, 1, 0, 0}, {-sy, 0, cy, 0}, {0, 0, 0, 1}};
    const Matrix rz = {{cz, -sz, 0, 0}, {sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // T · S in one matrix: the position stays unscaled, so x = 0.5 with scale 2 and position 3
    // gives 4.
    const Matrix ts = {{scale.x, 0, 0, position.x}, {0, scale.y, 0, position.y}, {0, 0, scale.z, position.z}, {0, 0, 0, 1}};
    Matrix rxy, r, m;
    multiply(rx, ry, rxy);
    multiply(rxy, rz, r);
    multiply(ts, r, m);
    simd_float4x4 result;
    // Row r becomes component r of every column, which puts the position in columns[3].
    for (int c = 0; c < 4; ++c) result.columns[c] = {m[0][c], m[1][c], m[2][c], m[3][c]};
    return result;
}

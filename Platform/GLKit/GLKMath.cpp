/*
 * Builds, combines and applies 4 x 4 transforms that act on column vectors, so a translation sits
 * in elements 12 to 14. The makers fill a matrix and GLKMatrix4Multiply composes two of them. The
 * translate, scale and rotate forms put the new transform on the right, so it reaches a point
 * before the matrix already there.
 */
#include "Platform/GLKit/GLKMath.h"

#include <cmath>

const GLKMatrix4 GLKMatrix4Identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

GLKMatrix4 GLKMatrix4Make(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                          float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) {
    return {{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}};
}

GLKMatrix4 GLKMatrix4MakeTranslation(float tx, float ty, float tz) {
    GLKMatrix4 r = GLKMatrix4Identity;
    r.m[12] = tx, r.m[13] = ty, r.m[14] = tz;
    return r;
}

GLKMatrix4 GLKMatrix4MakeScale(float sx, float sy, float sz) {
    GLKMatrix4 r = GLKMatrix4Identity;
    r.m[0] = sx, r.m[5] = sy, r.m[10] = sz;
    return r;
}

GLKMatrix4 GLKMatrix4MakeRotation(float radians, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // An axis of length zero has no direction; dividing by it would fill the matrix with NaN.
    if (length == 0) return GLKMatrix4Identity;
    x /= length, y /= length, z /= length;
    const float c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    // Each source line is one column of the result. A quarter turn about z has c = 0 and s = 1, so
    // the first column is (0, 1, 0, 0): the x axis turns onto y.
    return {{c + k * x * x, k * x * y + s * z, k * x * z - s * y, 0,
             k * x * y - s * z, c + k * y * y, k * y * z + s * x, 0,
             k * x * z + s * y, k * y * z - s * x, c + k * z * z, 0,
             0, 0, 0, 1}};
}

GLKMatrix4 GLKMatrix4MakeZRotation(float radians) { return GLKMatrix4MakeRotation(radians, 0, 0, 1); }

GLKMatrix4 GLKMatrix4Multiply(GLKMatrix4 left, GLKMatrix4 right) {
    GLKMatrix4 r;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Steps of four walk along a row of left, single steps down a column of right.
            for (int k = 0; k < 4; ++k) sum += left.m[k * 4 + row] * right.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    }
    return r;
}

GLKMatrix4 GLKMatrix4Translate(GLKMatrix4 matrix, float tx, float ty, float tz) {
    // With a matrix that scales by 2 and tx = 3, x = 1 becomes (1 + 3) * 2 = 8, not 5.
    return GLKMatrix4Multiply(matrix, GLKMatrix4MakeTranslation(tx, ty, tz));
}

GLKMatrix4 GLKMatrix4Scale(GLKMatrix4 matrix, float sx, float sy, float sz) {
    return GLKMatrix4Multiply(matrix, GLKMatrix4MakeScale(sx, sy, sz));
}

GLKMatrix4 GLKMatrix4Rotate(GLKMatrix4 matrix, float radians, float x, float y, float z) {
    return GLKMatrix4Multiply(matrix, GLKMatrix4MakeRotation(radians, x, y, z));
}

GLKMatrix4 GLKMatrix4RotateZ(GLKMatrix4 matrix, float radians) {
    return GLKMatrix4Multiply(matrix, GLKMatrix4MakeZRotation(radians));
}

GLKVector4 GLKMatrix4MultiplyVector4(GLKMatrix4 m, GLKVector4 v) {
    return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12] * v.w,
            m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13] * v.w,
            m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14] * v.w,
            m.m[3] * v.x + m.m[7] * v.y + m.m[11] * v.z + m.m[15] * v.w};
}

GLKVector3 GLKMatrix4MultiplyVector3WithTranslation(GLKMatrix4 m, GLKVector3 v) {
    // w = 1 lets the translation column count. The resulting w is dropped without a division, so a
    // perspective matrix is not projected here.
    const GLKVector4 r = GLKMatrix4MultiplyVector4(m, {v.x, v.y, v.z, 1});
    return {r.x, r.y, r.z};
}

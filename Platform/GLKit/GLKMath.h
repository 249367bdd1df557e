#pragma once
// GLKit's 4 x 4 matrix and vector functions (single precision, column-major: m[column * 4 + row]).

struct GLKMatrix4 { float m[16]; };
struct GLKVector3 { float x, y, z; };
struct GLKVector4 { float x, y, z, w; };

extern const GLKMatrix4 GLKMatrix4Identity;

GLKMatrix4 GLKMatrix4Make(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                          float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
GLKMatrix4 GLKMatrix4MakeTranslation(float tx, float ty, float tz);
GLKMatrix4 GLKMatrix4MakeScale(float sx, float sy, float sz);
// Rotation by radians about the axis (x, y, z), which need not be normalised.
GLKMatrix4 GLKMatrix4MakeRotation(float radians, float x, float y, float z);
GLKMatrix4 GLKMatrix4MakeZRotation(float radians);

GLKMatrix4 GLKMatrix4Multiply(GLKMatrix4 left, GLKMatrix4 right);
// Each of these returns matrix * (the made transform), as GLKit does.
GLKMatrix4 GLKMatrix4Translate(GLKMatrix4 matrix, float tx, float ty, float tz);
GLKMatrix4 GLKMatrix4Scale(GLKMatrix4 matrix, float sx, float sy, float sz);
GLKMatrix4 GLKMatrix4Rotate(GLKMatrix4 matrix, float radians, float x, float y, float z);
GLKMatrix4 GLKMatrix4RotateZ(GLKMatrix4 matrix, float radians);

GLKVector4 GLKMatrix4MultiplyVector4(GLKMatrix4 matrix, GLKVector4 vector);
GLKVector3 GLKMatrix4MultiplyVector3WithTranslation(GLKMatrix4 matrix, GLKVector3 vector);

inline GLKVector3 GLKVector3Make(float x, float y, float z) { return {x, y, z}; }
inline GLKVector4 GLKVector4Make(float x, float y, float z, float w) { return {x, y, z, w}; }

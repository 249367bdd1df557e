/*
 * Gives the photo library's types their shared vocabulary: access states, media kinds, image and
 * video request options, and the error codes passed to NSError.
 */
#pragma once
// Values shared by the photo library's types; raw values are the platform's.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstdint>

enum class PHAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };
enum class PHAccessLevel : int { addOnly = 1, readWrite = 2 };
enum class PHAssetMediaType : int { unknown = 0, image = 1, video = 2, audio = 3 };
// defaultMode and aspectFit are the same value, so a switch cannot list both.
enum class PHImageContentMode : int { aspectFit = 0, aspectFill = 1, defaultMode = 0 };
enum class PHImageRequestOptionsDeliveryMode : int { opportunistic = 0, highQualityFormat = 1, fastFormat = 2 };
enum class PHImageRequestOptionsResizeMode : int { none = 0, fast = 1, exact = 2 };
enum class PHVideoRequestOptionsDeliveryMode : int {
    automatic = 0, highQualityFormat = 1, mediumQualityFormat = 2, fastFormat = 3,
};

using PHImageRequestID = std::int32_t;
// Zero is reserved, so a real request must carry another number.
constexpr PHImageRequestID PHInvalidImageRequestID = 0;
// Asks for the picture at its full size.
inline const CGSize PHImageManagerMaximumSize{-1, -1};

// Defined in PHPhotoLibrary.cpp.
extern const char* const PHPhotosErrorDomain;
// Unscoped, so a code converts to NSError's long without a cast.
enum : long {
    PHPhotosErrorInternalError = -1,
    PHPhotosErrorInvalidResource = 3300,
    PHPhotosErrorChangeNotSupported = 3301,
    PHPhotosErrorOperationInterrupted = 3302,
    PHPhotosErrorAccessRestricted = 3310,
    PHPhotosErrorAccessUserDenied = 3311,
    PHPhotosErrorNotEnoughSpace = 3305,
    PHPhotosErrorIdentifierNotFound = 3201,
};

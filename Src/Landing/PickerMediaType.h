#pragma once
// What the media picker offers, and how that maps onto the two platform pickers.

#include "Platform/PhotosUI/PHPickerViewController.h"

#include <optional>
#include <string>
#include <vector>

enum class PickerMediaType : long { image = 0, video = 1, imageAndVideo = 2 };

std::optional<PickerMediaType> pickerMediaTypeFromRawValue(long rawValue);
const std::vector<PickerMediaType>& allPickerMediaTypes();
// The photo picker's filter; none for pictures and videos together.
std::optional<PHPickerFilter> pickerFilter(PickerMediaType type);
// The image picker's content-type identifiers.
std::vector<std::string> typeIdentifiers(PickerMediaType type);

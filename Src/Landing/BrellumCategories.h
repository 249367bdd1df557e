#pragma once
// The onboarding pages: each case gives its two-line headline and the next button's text.
// The raw value is the page index.

#include <optional>
#include <string>

enum class BrellumCategories : int { quelmoravint = 0, removeBackground = 1, changeBackground = 2, none = 3 };

// No value for a raw value outside 0 to 3.
std::optional<BrellumCategories> brellumCategory(int rawValue);
std::string title(BrellumCategories category);
std::string buttonTitle(BrellumCategories category);

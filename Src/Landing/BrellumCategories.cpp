/*
 * Maps a page index to its category and a category to its texts, with no stored state.
 */
#include "Src/Landing/BrellumCategories.h"

std::optional<BrellumCategories> brellumCategory(int rawValue) {
    // Checked before the cast so that no value without a case gets through: 3 gives none, while 4
    // and -1 give nullopt.
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<BrellumCategories>(rawValue);
}

std::string title(BrellumCategories category) {
    switch (category) {
    case BrellumCategories::quelmoravint: return "Remove unwanted\nobjects from photo";
    case BrellumCategories::removeBackground: return "Create stylish\nportrait";
    case BrellumCategories::changeBackground: return "Apply cool double\nexposure effect";
    case BrellumCategories::none: break;
    }
    // Reached for none, which has no text.
    return "";
}

std::string buttonTitle(BrellumCategories category) {
    switch (category) {
    case BrellumCategories::quelmoravint:
    case BrellumCategories::removeBackground: return "Next ";
    case BrellumCategories::changeBackground: return "Get started ";
    case BrellumCategories::none: break;
    }
    return "";
}

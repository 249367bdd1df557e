/*
 * Creates colours as new shared objects around a CGColor, so equal colours should be compared by
 * value and not by pointer. Named colours come from a JSON table that is read on the first lookup
 * and kept. The set methods pass the colour on to the current graphics context.
 */
#include "Platform/UIKit/UIColor.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIGraphics.h"

namespace {

// "#RRGGBB" or "#RRGGBBAA".
std::optional<CGColor> parseHex(const std::string& text) {
    // Seven characters are the hash and three pairs, nine add an alpha pair. Checking the length
    // first keeps the later indexing and substr calls in range.
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    // strtol would accept signs and spaces and stop quietly at a bad digit, so each digit is
    // checked beforehand. The cast matters because isxdigit is undefined for negative char values.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 by default.
    auto component = [&](std::size_t at) { return std::strtol(text.substr(at, 2).c_str(), nullptr, 16) / 255.0; };
    return CGColor{component(1), component(3), component(5), text.size() == 9 ? component(7) : 1.0};
}

std::map<std::string, CGColor> loadTable() {
    std::map<std::string, CGColor> table;
    const auto path = Bundle::main().pathForResource("Colors", "json");
    if (!path) return table;
    std::ifstream in(*path);
    // The false argument makes a syntax error yield a discarded value instead of an exception.
    // That value is not an object, so the next test returns the empty table. Later, an entry that
    // is not a valid colour string is skipped on its own.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return table;
    for (const auto& [name, value] : json.items())
        if (value.is_string())
            if (auto color = parseHex(value.get<std::string>())) table.emplace(name, *color);
    return table;
}

}  // namespace

UIColorRef UIColor::make(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { return std::make_shared<UIColor>(CGColor{r, g, b, a}); }
UIColorRef UIColor::white(CGFloat w, CGFloat a) { return make(w, w, w, a); }
UIColorRef UIColor::fromCGColor(const CGColor& c) { return std::make_shared<UIColor>(c); }

UIColorRef UIColor::named(const std::string& name) {
    static std::once_flag once;
    static std::map<std::string, CGColor> table;
    // Loads once even when several threads ask first together. The table is not changed
    // afterwards, so the lookup needs no lock.
    std::call_once(once, [] { table = loadTable(); });
    const auto it = table.find(name);
    return it == table.end() ? nullptr : fromCGColor(it->second);
}

UIColorRef UIColor::clear() { return make(0, 0, 0, 0); }
UIColorRef UIColor::black() { return white(0, 1); }
UIColorRef UIColor::white() { return white(1, 1); }
// The 1.0 forces floating-point division; 1 / 3 would be zero, which is black.
UIColorRef UIColor::darkGray() { return white(1.0 / 3, 1); }
UIColorRef UIColor::lightGray() { return white(2.0 / 3, 1); }
UIColorRef UIColor::gray() { return white(0.5, 1); }
UIColorRef UIColor::red() { return make(1, 0, 0, 1); }
UIColorRef UIColor::green() { return make(0, 1, 0, 1); }
UIColorRef UIColor::blue() { return make(0, 0, 1, 1); }
UIColorRef UIColor::yellow() { return make(1, 1, 0, 1); }
UIColorRef UIColor::orange() { return make(1, 0.5, 0, 1); }
UIColorRef UIColor::systemBlue() { return make(0, 122.0 / 255, 1, 1); }
UIColorRef UIColor::label() { return black(); }
UIColorRef UIColor::systemBackground() { return white(); }

UIColorRef UIColor::withAlphaComponent(CGFloat alpha) const { return fromCGColor(color_.copy(alpha)); }

bool UIColor::getRed(CGFloat& r, CGFloat& g, CGFloat& b, CGFloat& a) const {
    r = color_.red;
    g = color_.green;
    b = color_.blue;
    a = color_.alpha;
    return true;
}

// The weights add up to 1, so a grey keeps its value, while pure green gives 0.587. Alpha is
// passed through and does not affect w.
bool UIColor::getWhite(CGFloat& w, CGFloat& a) const {
    // Rec. 601 luma, like a grey conversion of the platform.
    w = 0.299 * color_.red + 0.587 * color_.green + 0.114 * color_.blue;
    a = color_.alpha;
    return true;
}

void UIColor::setFill() const {
    // Without a current context the call does nothing.
    if (CGContextRef context = UIGraphicsGetCurrentContext()) context->setFillColor(color_);
}

void UIColor::setStroke() const {
    if (CGContextRef context = UIGraphicsGetCurrentContext()) context->setStrokeColor(color_);
}

void UIColor::set() const {
    setFill();
    setStroke();
}

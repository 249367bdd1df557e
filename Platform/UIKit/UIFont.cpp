/*
 * Builds UIFont objects, each pairing a shared face with a name and a point size. The factories
 * fetch the face from a process-wide cache keyed by file path, and the metrics are then worked out
 * from that face at the font's own size on each call. A missing system face goes to fatalError,
 * whereas a named lookup can end in nullptr.
 */
#include "Platform/UIKit/UIFont.h"

#include <map>
#include <mutex>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"

namespace {

const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Faces are shared by every size of a font.
std::shared_ptr<CGFont> face(const std::string& path) {
    // The lock is held while a file loads, so two threads asking for one path share a single face
    // instead of loading it twice.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<CGFont>> cache;
    std::lock_guard<std::mutex> guard(mutex);
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    auto font = CGFont::create(path);
    // A failed load is not remembered, so the next request tries the file again.
    if (font) cache.emplace(path, font);
    return font;
}

UIFontRef systemFace(const char* file, const char* name, CGFloat size) {
    auto font = face(std::string(kFontFolder) + file);
    // The system font comes with the fonts package the set-up installs.
    if (!font) fatalError(std::string("System font missing: ") + kFontFolder + file);
    return std::make_shared<UIFont>(font, name, size);
}

// Listed under "UIAppFonts" in the bundle's information, as "name.ttf" or "name.otf".
bool declaresAppFont(const std::string& name) {
    const PropertyList::Value* fonts = Bundle::main().objectForInfoDictionaryKey("UIAppFonts");
    const PropertyList::Array* files = fonts ? fonts->array() : nullptr;
    if (!files) return false;
    for (const PropertyList::Value& file : *files) {
        // Entries that are not strings are skipped; the name must match exactly, extension aside.
        const std::string* text = file.string();
        if (text && (*text == name + ".ttf" || *text == name + ".otf")) return true;
    }
    return false;
}

}  // namespace

UIFont::UIFont(std::shared_ptr<CGFont> face, std::string name, CGFloat size)
    : face_(std::move(face)), name_(std::move(name)), size_(size) {}

UIFontRef UIFont::systemFont(CGFloat size) { return systemFace("DejaVuSans.ttf", "DejaVuSans", size); }

UIFontRef UIFont::boldSystemFont(CGFloat size) { return systemFace("DejaVuSans-Bold.ttf", "DejaVuSans-Bold", size); }

// The bundle is searched first, .ttf before .otf, then the system folder. The declared-font
// fallback reports the system font's name, not the requested one.
UIFontRef UIFont::named(const std::string& name, CGFloat size) {
    for (const char* type : {"ttf", "otf"}) {
        if (auto path = Bundle::main().pathForResource(name, type))
            if (auto font = face(*path)) return std::make_shared<UIFont>(font, name, size);
    }
    // The name is joined straight onto the folder, so one with a slash or ".." is not tried here.
    if (name.find('/') == std::string::npos && name.find("..") == std::string::npos)
        if (auto font = face(kFontFolder + name + ".ttf")) return std::make_shared<UIFont>(font, name, size);
    // A font the application declares but cannot ship here is drawn in the system font.
    if (declaresAppFont(name)) return systemFont(size);
    return nullptr;
}

// Reuses the loaded face, so no lookup takes place.
UIFontRef UIFont::withSize(CGFloat size) const { return std::make_shared<UIFont>(face_, name_, size); }

CGFloat UIFont::ascender() const { return face_->metrics(size_).ascent; }
CGFloat UIFont::descender() const { return -face_->metrics(size_).descent; }
CGFloat UIFont::lineHeight() const { return face_->metrics(size_).lineHeight(); }

CGSize UIFont::sizeOfText(const std::string& text) const { return {face_->advance(text, size_), lineHeight()}; }

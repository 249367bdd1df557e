/*
 * Opens a face with FreeType and turns UTF-8 text into widths or outline paths at a requested
 * point size. advance() and textPath() share one route: lock the face, set its fixed size, then
 * let layOut() decode, kern and load glyph after glyph. The face is read at one size and the
 * results are scaled, so a change to that size must reach both setSize() and the scale factors.
 * textPath() also feeds each outline through OutlineSink, whose callbacks build the CGPath.
 */
#include "Platform/CoreGraphics/CGFont.h"

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// Outlines are read at this many units per point, then scaled; keeps hinting out of the way.
constexpr int kUnitsPerPoint = 64;

// A failed initialisation is kept as nullptr and not tried again, so later create() calls fail
// too.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// Decodes one UTF-8 sequence; malformed bytes come out as U+FFFD.
char32_t nextCodepoint(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload: E2 82 AC has extra = 2, so E2 & 0x0F = 2, and the
    // two following bytes make it 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

struct OutlineSink {
    CGPath* path;
    double scale;  // font units (26.6 at kUnitsPerPoint) to points
    CGPoint origin;
    bool open = false;

    // FreeType's y axis points up and the path's points down, hence the minus.
    CGPoint map(const FT_Vector* v) const { return {origin.x + v->x * scale, origin.y - v->y * scale}; }
};

// FreeType reports no end of contour, so a new contour closes the one before it; textPath() closes
// the last. Returning 0 lets the decomposition go on.
int moveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->open) s->path->closeSubpath();
    s->path->move(s->map(to));
    s->open = true;
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->addLine(s->map(to));
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->addQuadCurve(s->map(to), s->map(control));
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->addCurve(s->map(to), s->map(c1), s->map(c2));
    return 0;
}

// Walks the glyphs of a text with kerning, handing each loaded glyph and its pen
// position (points from the origin) to visit; returns the total advance.
template <typename Visit>
double layOut(FT_Face f, const std::string& utf8, double pointSize, Visit visit) {
    const double scale = pointSize / (kUnitsPerPoint * 64.0);
    double pen = 0;
    FT_UInt previous = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const FT_UInt glyph = FT_Get_Char_Index(f, nextCodepoint(utf8, i));
        FT_Vector kern;
        // Glyph 0 is the missing glyph and takes no kerning on either side. Unscaled kerning comes
        // in font units, not 26.6: -100 in a 1000-unit em at 20 points moves the pen by -2.
        if (previous && glyph && FT_HAS_KERNING(f) && FT_Get_Kerning(f, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0)
            pen += kern.x * pointSize / f->units_per_EM;
        previous = glyph;
        // A glyph that fails to load is neither visited nor advanced over. Embedded bitmaps are
        // refused because they have no outline to decompose.
        if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        visit(f->glyph, pen);
        pen += f->glyph->advance.x * scale;
    }
    return pen;
}

}  // namespace

struct CGFont::Face {
    FT_Face face = nullptr;
    std::string path;
    std::string name;
    // FreeType faces are not thread-safe; one face may serve several threads.
    mutable std::mutex lock;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    // 4096 in 26.6 at 72 dpi makes the em 64 pixels, or 4096 outline units. layOut() divides by
    // the same 4096: at 16 points an advance of 2048 becomes 8.
    void setSize() const { FT_Set_Char_Size(face, 0, kUnitsPerPoint * 64, 72, 72); }
};

CGFont::CGFont(std::unique_ptr<Face> face) : face_(std::move(face)) {}
CGFont::~CGFont() = default;

std::shared_ptr<CGFont> CGFont::create(const std::string& path) {
    static std::mutex libraryLock;
    // Opening a face changes the shared FT_Library, so calls to create() take turns.
    std::lock_guard<std::mutex> guard(libraryLock);
    if (!library()) return nullptr;
    auto face = std::make_unique<Face>();
    // Index 0 takes the first face of a collection. A face that opened but cannot scale is
    // released by ~Face() on this return.
    if (FT_New_Face(library(), path.c_str(), 0, &face->face) != 0 || !FT_IS_SCALABLE(face->face)) return nullptr;
    face->path = path;
    face->name = face->face->family_name ? face->face->family_name : "";
    if (face->face->style_name && std::string(face->face->style_name) != "Book" &&
        std::string(face->face->style_name) != "Regular")
        face->name += std::string("-") + face->face->style_name;
    return std::make_shared<CGFont>(std::move(face));
}

const std::string& CGFont::fullName() const { return face_->name; }
const std::string& CGFont::path() const { return face_->path; }

// Takes no lock, as it reads only design-unit fields that setSize() leaves alone.
CGFont::Metrics CGFont::metrics(CGFloat pointSize) const {
    const FT_Face f = face_->face;
    const double perUnit = pointSize / f->units_per_EM;
    Metrics m;
    m.ascent = f->ascender * perUnit;
    m.descent = -f->descender * perUnit;
    // With ascender 800, descender -200 and height 1200, the gap is 200 units. A height below
    // ascent plus descent gives 0, not a negative leading.
    m.leading = std::max(0.0, (f->height - f->ascender + f->descender) * perUnit);
    return m;
}

CGFloat CGFont::advance(const std::string& utf8, CGFloat pointSize) const {
    // Held through the whole layout, since each load overwrites the face's single glyph slot.
    std::lock_guard<std::mutex> guard(face_->lock);
    face_->setSize();
    return layOut(face_->face, utf8, pointSize, [](FT_GlyphSlot, double) {});
}

CGPath CGFont::textPath(const std::string& utf8, CGFloat pointSize, CGPoint origin) const {
    std::lock_guard<std::mutex> guard(face_->lock);
    face_->setSize();
    CGPath path;
    OutlineSink sink{&path, pointSize / (kUnitsPerPoint * 64.0), origin};
    FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    layOut(face_->face, utf8, pointSize, [&](FT_GlyphSlot glyph, double penX) {
        if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
        sink.origin = {origin.x + penX, origin.y};
        // Cleared for each glyph so that its first moveTo() closes nothing. A space has no
        // contours, leaves this false and adds nothing to the path.
        sink.open = false;
        FT_Outline_Decompose(&glyph->outline, &funcs, &sink);
        if (sink.open) path.closeSubpath();
    });
    return path;
}

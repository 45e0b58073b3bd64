#include "fonts/font_manager.h"

#include "fonts/fonts_file.h"

#include <algorithm>
#include <utility>

namespace vellora {

namespace {

// First position whose code is not less than `code`: the glyph list stays sorted by code,
// so a lookup is a binary search.
auto lowerBoundByCode(std::vector<std::unique_ptr<Glyph>> &glyphs, char16_t code)
{
    return std::lower_bound(glyphs.begin(), glyphs.end(), code,
                            [](const std::unique_ptr<Glyph> &g, char16_t c) { return g->code < c; });
}

std::unique_ptr<Polygon32> outlineOf(GlyphShape &shape)
{
    if (!shape.hasOutline || shape.contours.empty())
        return nullptr;
    auto outline = std::make_unique<Polygon32>();
    outline->contours() = std::move(shape.contours);
    return outline;
}

} // namespace

Font::Font(FontManager &manager, std::string name, std::uint8_t style)
    : m_manager(&manager), m_name(std::move(name)), m_style(style)
{
}

Font::~Font() = default;

void Font::realize()
{
    if (m_face)
        return;
    // Only bold and italic choose the face; underline and strike-out are our own bars.
    auto face = FontFace::open(m_name, std::uint8_t(m_style & (fsfBold | fsfItalic)));
    m_ascent = face->ascent();
    m_descent = face->descent();
    m_face = std::move(face);
}

const Glyph &Font::glyph(char16_t code)
{
    auto it = lowerBoundByCode(m_glyphs, code);
    if (it != m_glyphs.end() && (*it)->code == code)
        return **it;

    realize();
    GlyphShape shape = m_face->glyph(code);
    auto g = std::make_unique<Glyph>();
    g->code = code;
    g->advance = shape.advance;
    g->advanceCopy = shape.advance;
    g->originX = shape.originX;
    g->originY = shape.originY;
    g->blackBoxWidth = shape.blackBoxWidth;
    g->blackBoxHeight = shape.blackBoxHeight;
    g->font = this;
    g->outline = outlineOf(shape);
    // realize() does not touch the list, so the position found above still holds.
    return **m_glyphs.insert(it, std::move(g));
}

FontManager::FontManager() = default;
FontManager::~FontManager() = default;

// Usage counts follow the shapes that hold a font: a shape switching fonts gives back its
// previous one, and a font nobody holds any more is dropped with its glyph cache.
//
// The new font is made and realised before any count changes, so a typeface that cannot
// be made leaves the list and `previous` exactly as they were (the caller keeps a valid
// font). Of fonts with the same name and style, the first one still held after `previous`
// is given back wins; unheld ones are about to be removed, so they never match.
Font *FontManager::acquireFont(std::string_view name, std::uint8_t style, Font *previous)
{
    if (name.empty())
        return nullptr;
    if (previous && previous->m_name == name && previous->m_style == style)
        return previous;

    // `previous` differs in name or style here, so giving it back never changes a match.
    auto match = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const std::unique_ptr<Font> &f) {
        return f->m_name == name && f->m_style == style && f->m_usage > 0;
    });
    Font *found = match != m_fonts.end() ? match->get() : nullptr;

    std::unique_ptr<Font> created;
    if (!found) {
        created = std::make_unique<Font>(*this, std::string(name), style);
        created->realize();
    }

    if (previous)
        --previous->m_usage;
    std::erase_if(m_fonts, [](const std::unique_ptr<Font> &f) { return f->m_usage <= 0; });

    if (found) {
        ++found->m_usage;
        return found;
    }
    created->m_usage = 1;
    m_fonts.push_back(std::move(created));
    return m_fonts.back().get();
}

void FontManager::releaseFont(Font *font)
{
    if (!font)
        return;
    --font->m_usage;
    std::erase_if(m_fonts, [](const std::unique_ptr<Font> &f) { return f->m_usage <= 0; });
}

void FontManager::clear() { m_fonts.clear(); }

void FontManager::loadFromBytes(std::string_view bytes) { FontsFile::read(*this, bytes); }

std::string FontManager::saveToBytes() const { return FontsFile::write(*this); }

} // namespace vellora

#pragma once

#include "fonts/font_face.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class Font;
class FontManager;

// One cached character of a font at an em of 1000 (see GlyphShape for the units).
class Glyph {
public:
    std::uint16_t code = 0;
    std::int32_t advance = 0;
    std::int32_t advanceCopy = 0; // kept for the file format
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t blackBoxWidth = 0;
    std::int32_t blackBoxHeight = 0;
    Font *font = nullptr;
    std::unique_ptr<Polygon32> outline; // null: no ink or no outline available
};

// One typeface in one style with its glyph cache, sorted by code.
class Font {
public:
    Font(FontManager &manager, std::string name, std::uint8_t style);
    ~Font();

    const std::string &name() const { return m_name; }
    std::uint8_t style() const { return m_style; }
    std::int32_t ascent() const { return m_ascent; }
    std::int32_t descent() const { return m_descent; }
    std::int32_t usageCount() const { return m_usage; }
    FontManager &manager() const { return *m_manager; }

    // Opens the face when it is not open yet and takes ascent and descent from it.
    void realize();
    // The cached glyph, made once (realising the face) on a miss.
    const Glyph &glyph(char16_t code);
    const std::vector<std::unique_ptr<Glyph>> &glyphs() const { return m_glyphs; }

private:
    friend class FontManager;
    friend class FontsFile;
    std::vector<std::unique_ptr<Glyph>> m_glyphs;
    FontManager *m_manager;
    std::string m_name;
    std::uint8_t m_style;
    std::shared_ptr<FontFace> m_face;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_usage = 0;
};

// The fonts a document's shapes hold, with their glyph caches; its whole cache is what
// "Fonts.dat" embeds.
class FontManager {
public:
    FontManager();
    ~FontManager();
    FontManager(const FontManager &) = delete;
    FontManager &operator=(const FontManager &) = delete;

    // Null for an empty name. See the usage-count rules in the implementation.
    [[nodiscard]] Font *acquireFont(std::string_view name, std::uint8_t style, Font *previous);
    // A holder lets go of its font (a shape leaving the document); a font nobody holds
    // goes at once, so it is not embedded with the document any more.
    void releaseFont(Font *font);
    const std::vector<std::unique_ptr<Font>> &fonts() const { return m_fonts; }
    void clear();

    // "Fonts.dat". Loading appends the fonts read; a damaged stream throws FontFileError
    // after keeping the fonts read before the damage.
    void loadFromBytes(std::string_view bytes);
    [[nodiscard]] std::string saveToBytes() const;

private:
    friend class FontsFile;
    std::vector<std::unique_ptr<Font>> m_fonts;
};

class FontFileError : public Error {
public:
    using Error::Error;
};

} // namespace vellora

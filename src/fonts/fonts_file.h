#pragma once

#include <string>
#include <string_view>

namespace vellora {

class FontManager;

// The "Fonts.dat" byte layout: every font of a manager with every glyph it has made, so
// a document shows the same letters where its typefaces are missing.
class FontsFile {
public:
    // Appends the fonts read. Throws FontFileError on a damaged stream; the fonts read
    // completely before the damage stay appended.
    static void read(FontManager &manager, std::string_view bytes);
    [[nodiscard]] static std::string write(const FontManager &manager);
};

} // namespace vellora

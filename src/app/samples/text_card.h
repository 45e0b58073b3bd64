#pragma once

namespace vellora {

class Document;

// Makes the document one page, the text sample card (85 x 55 mm): a name and a title in
// a serif and a sans face, a memo with phone, e-mail, address and web lines, an outlined
// company name drawn from glyph outlines, a line mixing Latin and Arabic, and the polygon
// card's logo. Fonts are embedded. The sample file, its golden images and the text
// benchmarks all use this one card.
void buildTextCard(Document &document);

constexpr float kTextCardWidth = 85;
constexpr float kTextCardHeight = 55;

} // namespace vellora

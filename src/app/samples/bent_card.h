#pragma once

namespace vellora {

class Document;

// Makes the document one page, the bent-text sample card (85 x 55 mm): the polygon card's
// logo with the company name on an arc above it and a line in a bowl below, a title in a
// quadrilateral, a wavy slogan, three divider lines carrying the six head styles, a
// signature drawn through the freehand shape's mouse recording, and the auto-number text.
// Fonts are embedded. The sample file, its golden images and the benchmark use this card.
void buildBentCard(Document &document);

constexpr float kBentCardWidth = 85;
constexpr float kBentCardHeight = 55;

} // namespace vellora

#pragma once

namespace vellora {

class Document;

// Makes the document one page, the polygon sample card (85 x 55 mm): a background
// rectangle, a rounded frame, a star logo in a group, and thirty polygon shapes in all,
// some translucent, some turned. The sample file, its golden images and the drawing
// benchmark all use this one card.
void buildPolygonCard(Document &document);

constexpr float kPolygonCardWidth = 85;
constexpr float kPolygonCardHeight = 55;

} // namespace vellora

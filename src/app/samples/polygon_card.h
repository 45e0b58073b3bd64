#pragma once

namespace vellora {

class Document;
class GroupShape;

// Makes the document one page, the polygon sample card (85 x 55 mm): a background
// rectangle, a rounded frame, a star logo in a group, and thirty polygon shapes in all,
// some translucent, some turned. The sample file, its golden images and the drawing
// benchmark all use this one card.
void buildPolygonCard(Document &document);

// Adds the card's logo to the current page with its unturned box's corner at (left, top):
// a disc, a star and a ring grouped and turned by -10 degrees.
GroupShape &addPolygonLogo(Document &document, float left, float top);

constexpr float kPolygonCardWidth = 85;
constexpr float kPolygonCardHeight = 55;

} // namespace vellora

#pragma once

#include "shapes/group_shape.h"

namespace vellora {

// A ready-made group of a white rectangle and the words "Place image here". A shape
// keeps one as its first child; a text shape shows it exactly while its text is empty.
// Not registered: loading reuses the one the owner already holds.
// Adds the two kept children of an image placeholder to the owner: a white rectangle of
// the given size and the centred words "Place image here" inset by 2 mm, both scaling
// with the owner. Picture frames use the same pair.
void addImagePlaceholderChildren(Shape &owner, float width, float height);

class PlaceHolder final : public GroupShape {
public:
    PlaceHolder();
    std::string_view className() const override { return "TdtpPlaceHolder"; }
};

} // namespace vellora

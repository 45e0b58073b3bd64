#pragma once

#include "model/effect_shape.h"

namespace vellora {

class Document;

// Holds other shapes as children; its effects run over the raster the children were
// drawn into. Layout of the children and fitting to them are the base shape's.
class GroupShape : public EffectShape {
public:
    GroupShape() { setGrouped(true); }
    std::string_view className() const override { return "TdtpGroupShape"; }
};

// Moves every selected shape of the document's current page (but the group itself) into
// the group, keeping their stacking order and their place on the page, then fits the
// group to them and selects it. The group must already be on that page.
void groupSelected(Document &document, GroupShape &group);

// Takes every child out of the group into the group's parent, directly above the group,
// each keeping its place and angle on the page, and selects them. The group stays
// (empty). Nothing happens to a group outside a document.
void ungroup(GroupShape &group);

} // namespace vellora

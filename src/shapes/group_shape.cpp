#include "shapes/group_shape.h"

#include "model/document.h"
#include "model/page.h"

namespace vellora {

void groupSelected(Document &document, GroupShape &group)
{
    Page *page = document.currentPage();
    if (!page)
        return;
    for (int i = page->childCount() - 1; i >= 0; --i) {
        Shape *s = page->child(i);
        if (s == &group || !s->isSelected())
            continue;
        // The child's corner and angle are re-expressed in the group's frame, so it stays
        // where it was on the page whatever the group's own position and angle.
        const DocPoint corner = group.parentToLocal({s->docLeft(), s->docTop()});
        const float angle = s->docAngle() - group.docAngle();
        auto owned = page->extractChild(s);
        owned->setDocBounds(corner.x, corner.y, owned->docWidth(), owned->docHeight(), angle);
        group.insertChild(0, std::move(owned));
    }
    group.fitToChildren();
    group.select(true);
}

void ungroup(GroupShape &group)
{
    Shape *parent = group.parent();
    if (!group.document() || !parent)
        return;
    int at = parent->indexOfChild(&group) + 1;
    while (group.childCount() > 0) {
        Shape *c = group.child(0);
        c->setAllowSelect(true);
        const DocPoint corner = group.localToParent({c->docLeft(), c->docTop()});
        const float angle = c->docAngle() + group.docAngle();
        auto owned = group.extractChild(c);
        owned->setDocBounds(corner.x, corner.y, owned->docWidth(), owned->docHeight(), angle);
        parent->insertChild(at++, std::move(owned));
        c->select(true);
    }
}

} // namespace vellora

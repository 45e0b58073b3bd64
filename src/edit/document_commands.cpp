/*
 * Wraps the selected shapes into a new group and dissolves selected groups again. Both commands
 * leave early when there is nothing to do, before the UndoGuard opens, and then work on the child
 * list of the current page.
 */
#include "edit/document_commands.h"

#include "model/document.h"
#include "model/page.h"
#include "shapes/group_shape.h"

#include <memory>
#include <vector>

namespace vellora {

GroupShape *groupSelection(Document &document)
{
    if (document.isBusy())
        throw DocumentError(document_msg::kBusy);
    Page *page = document.currentPage();
    if (!page || document.selectionCount() == 0)
        return nullptr;
    Document::UndoGuard action(document);
    int at = page->childCount();
    for (int i = 0; i < page->childCount(); ++i)
        if (page->child(i)->isSelected()) {
            // The lowest selected index becomes the place of the group.
            at = i;
            break;
        }
    auto owned = std::make_unique<GroupShape>();
    // The reference is taken before ownership passes to the document, since owned is empty
    // afterwards.
    GroupShape &group = *owned;
    document.insertShape(at, std::move(owned));
    groupSelected(document, group);
    document.setFocusShape(&group);
    return &group;
}

int ungroupSelection(Document &document)
{
    if (document.isBusy())
        throw DocumentError(document_msg::kBusy);
    Page *page = document.currentPage();
    if (!page)
        return 0;
    // The groups are listed first because dissolving one changes the child list being walked.
    std::vector<GroupShape *> groups;
    for (int i = 0; i < page->childCount(); ++i)
        if (auto *g = dynamic_cast<GroupShape *>(page->child(i)); g && g->isSelected())
            groups.push_back(g);
    if (groups.empty())
        return 0;
    Document::UndoGuard action(document);
    Shape *firstChild = nullptr;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        GroupShape *g = *it;
        g->select(false);
        // Going from the top down, the lowest group that has children writes last, so its first
        // child gets the focus.
        if (g->childCount() > 0)
            firstChild = g->child(0);
        ungroup(*g);
        // No empty group stays behind.
        document.deleteShapeAt(page->indexOfChild(g));
    }
    document.setFocusShape(firstChild);
    document.onShapeListChanged.emit();
    return int(groups.size());
}

} // namespace vellora

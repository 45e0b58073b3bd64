#pragma once

namespace vellora {

class Document;
class GroupShape;

// Puts the selected shapes of the current page into a new group at the place of the first
// of them, as one undo step; the group becomes the selection and the focus. Returns the
// group, or null when nothing is selected. Refused while the document is busy.
GroupShape *groupSelection(Document &document);

// Gives the children of every selected group back to the page, in place, and deletes the
// emptied groups, as one undo step. The children end selected; the first becomes the focus.
// Returns how many groups were dissolved. Refused while the document is busy.
int ungroupSelection(Document &document);

} // namespace vellora

#pragma once

#include <cstdint>
#include <string_view>

namespace vellora {

class Document;
class Shape;

// The card background of a side: a shape of this name kept at index 0 of the page.
inline constexpr std::string_view kBackgroundName = "tlo";

bool isBackground(const Shape &shape);
// Whether the current page's first shape is the background.
bool hasBackground(const Document &document);

// The stacking commands of the current page. The background never moves and nothing goes
// below it. Reordering records no undo step (records address shapes by identity), but each
// command is one user action for the notifications.
//
// One step down: in one pass from the bottom, every selected shape directly above an
// unselected one swaps with it.
void moveBack(Document &document);
// One step up: in one pass from the top, every selected shape directly below an unselected
// one swaps with it.
void moveForward(Document &document);
// Each selected shape in turn, from the bottom upwards, goes just above the background (or
// to the bottom), so the moved shapes end there in reverse order. Only the last moved shape
// stays selected; it is returned (null when nothing moved).
Shape *moveToBackground(Document &document);
// Each selected shape in turn, from the bottom upwards, goes to the top, so the moved shapes
// keep their order. Only the last moved shape stays selected; it is returned.
Shape *moveToForeground(Document &document);

// Carries the selected shapes of the current page to another page (a copy with `copy`),
// as one undo step; the target page becomes the current one with the shapes selected there.
// Returns how many shapes arrived (0 when nothing is selected or the page is the same).
int moveSelectionToPage(Document &document, int targetPage, bool copy);

enum class AlignCommand : std::uint8_t { Left, Center, Right, Top, Middle, Bottom };

// Lines the selection up as one undo step. Left, right, top and bottom take the extreme edge
// over the selection; Center and Middle centre every box between the outer edges. A single
// selected shape is first centred on the page by Center (horizontally) and Middle
// (vertically).
void alignSelection(Document &document, AlignCommand how);

} // namespace vellora

#include "print/duplex.h"

#include <utility>

namespace vellora::print {

namespace {

// Turning over the long edge mirrors across the long axis: left and right swap on a tall
// sheet, top and bottom on a wide one. A square sheet counts as tall.
bool mirrorsX(SheetSize paper, FlipEdge edge)
{
    const bool wide = paper.width > paper.height;
    return (edge == FlipEdge::Long) != wide;
}

} // namespace

std::optional<FlipEdge> parseFlipEdge(std::string_view text)
{
    if (text == "long")
        return FlipEdge::Long;
    if (text == "short")
        return FlipEdge::Short;
    return std::nullopt;
}

DocPoint flipPoint(DocPoint p, SheetSize paper, FlipEdge edge)
{
    if (mirrorsX(paper, edge))
        return {paper.width - p.x, p.y};
    return {p.x, paper.height - p.y};
}

SheetGrid backBehindFront(const SheetGrid &front, FlipEdge edge)
{
    SheetGrid back = front;
    const bool x = mirrorsX(front.paper, edge);
    for (DocPoint &p : back.cards) {
        // The far corner of the card box, turned over, is the near corner of its back.
        const DocPoint far{p.x + front.cardWidth, p.y + front.cardHeight};
        const DocPoint turned = flipPoint(far, front.paper, edge);
        p = x ? DocPoint{turned.x, p.y} : DocPoint{p.x, turned.y};
    }
    if (x)
        std::swap(back.marginLeft, back.marginRight);
    else
        std::swap(back.marginTop, back.marginBottom);
    return back;
}

} // namespace vellora::print

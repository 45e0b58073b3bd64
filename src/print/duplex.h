#pragma once

#include "print/sheet_layout.h"

#include <optional>
#include <string_view>

namespace vellora::print {

// The edge a duplex printer turns the paper over: the long one or the short one of the
// sheet as it comes out, whatever the layout's orientation.
enum class FlipEdge : int { Long = 0, Short = 1 };

// "long" or "short"; anything else gives nothing.
[[nodiscard]] std::optional<FlipEdge> parseFlipEdge(std::string_view text);

// The point of the front page that a point of the back page lies on once the sheet is
// turned over its edge. Turning is its own inverse, so the same call maps front to back.
[[nodiscard]] DocPoint flipPoint(DocPoint p, SheetSize paper, FlipEdge edge);

// The back grid whose card n lies exactly behind card n of the front grid: every card box
// mirrored across the axis the paper turns about. Columns, rows and the card order stay,
// so numbered cards and the card map keep their pairs.
[[nodiscard]] SheetGrid backBehindFront(const SheetGrid &front, FlipEdge edge);

} // namespace vellora::print

#pragma once

#include <span>
#include <vector>

namespace vellora {

// One line span as the layout stores it: its first character (1-based) and how many.
struct CaretSpan {
    int charPos = 1;
    int charCount = 0;
};

// Where the caret stands before character k (k = text length: after the last), in mm of
// the shape's local frame, and the span it belongs to (-1: no span shows it, e.g. a line
// break's characters).
struct CaretBoundary {
    double x = 0;
    double y = 0;
    int line = -1;
};

// A stretch of the selection on one line: from x0 to x1 at the line's top y.
struct SelectionRun {
    int line = -1;
    double x0 = 0;
    double x1 = 0;
    double y = 0;
};

// The caret geometry of a laid-out text: text length + 1 boundaries and the spans they were
// placed from. Answers the line editor's navigation keys and gives the selection painter
// its runs. Mirroring is left to the caller, which flips x when it draws.
class CaretMap {
public:
    // textLength + 1 boundaries, none on a line; the spans as laid out. Spans come from
    // documents too, so ranges reaching outside the text are tolerated (clipped) everywhere.
    void reset(int textLength, std::vector<CaretSpan> spans);
    // The boundaries of span `spanIndex` from its local caret offsets (charCount + 1 of them,
    // the boundary before its first character first), moved to the span's origin.
    void placeSpan(int spanIndex, double spanX, double spanY, std::span<const double> offsets);

    int textLength() const { return static_cast<int>(m_boundaries.size()) - 1; }
    const std::vector<CaretBoundary> &boundaries() const { return m_boundaries; }
    const CaretBoundary &boundary(int k) const;
    const std::vector<CaretSpan> &spans() const { return m_spans; }

    // The boundary a navigation key (End, Home, Left, Up, Right, Down) moves to from `from`.
    int navigate(int key, int from) const;
    // Consecutive selected boundaries on the same line, in text order.
    std::vector<SelectionRun> selectionRuns(int selStart, int selLength) const;

private:
    int clampBoundary(int k) const;
    int nearestOnLine(int line, double x) const;

    std::vector<CaretBoundary> m_boundaries{1};
    std::vector<CaretSpan> m_spans;
};

} // namespace vellora

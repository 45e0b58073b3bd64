/*
 * Keeps one caret position per character boundary of a laid-out text and answers navigation and
 * selection queries from that table. reset() sizes the table and stores the spans, then
 * placeSpan() fills in the positions line by line; boundaries left unplaced keep line -1 and get
 * skipped. Indices are clamped to the text before they reach the table, which holds at least one
 * entry.
 */
#include "shapes/text/caret_map.h"

#include "base/shift_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vellora {

namespace {

// A span's boundary range [first, last] in 64 bits: stored spans may hold any numbers.
struct BoundaryRange {
    std::int64_t first;
    std::int64_t last;
};

// A span starting at character 4 with 3 characters covers boundaries 3 to 6. A following span that
// starts at character 7 shares boundary 6 with it. A negative count is taken as 0.
BoundaryRange rangeOf(const CaretSpan &span)
{
    const std::int64_t first = static_cast<std::int64_t>(span.charPos) - 1;
    return {first, first + std::max(span.charCount, 0)};
}

} // namespace

void CaretMap::reset(int textLength, std::vector<CaretSpan> spans)
{
    // A negative length still gives one boundary, which clampBoundary() and boundary() rely on.
    m_boundaries.assign(static_cast<std::size_t>(std::max(textLength, 0)) + 1, CaretBoundary{});
    m_spans = std::move(spans);
}

void CaretMap::placeSpan(int spanIndex, double spanX, double spanY, std::span<const double> offsets)
{
    if (spanIndex < 0 || spanIndex >= static_cast<int>(m_spans.size()))
        return;
    const BoundaryRange range = rangeOf(m_spans[static_cast<std::size_t>(spanIndex)]);
    const std::int64_t n = textLength();
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::int64_t k = range.first + static_cast<std::int64_t>(i);
        if (k > range.last || k > n)
            break;
        // Later offsets may still fall inside the text, so the loop goes on here, while past the
        // end it can stop.
        if (k < 0)
            continue;
        // A boundary shared by two spans belongs to the one placed last.
        CaretBoundary &b = m_boundaries[static_cast<std::size_t>(k)];
        b.x = spanX + offsets[i];
        b.y = spanY;
        b.line = spanIndex;
    }
}

const CaretBoundary &CaretMap::boundary(int k) const
{
    return m_boundaries[static_cast<std::size_t>(clampBoundary(k))];
}

int CaretMap::clampBoundary(int k) const { return std::clamp(k, 0, textLength()); }

int CaretMap::navigate(int key, int from) const
{
    const int a = clampBoundary(from);
    const int n = textLength();
    const CaretBoundary &here = m_boundaries[static_cast<std::size_t>(a)];
    const bool onSpan = here.line >= 0 && here.line < static_cast<int>(m_spans.size());
    switch (key) {
    case kKeyEnd:
    case kKeyHome: {
        if (!onSpan)
            return a;
        const BoundaryRange range = rangeOf(m_spans[static_cast<std::size_t>(here.line)]);
        const std::int64_t target = key == kKeyEnd ? range.last : range.first;
        return static_cast<int>(std::clamp<std::int64_t>(target, 0, n));
    }
    case kKeyLeft:
        // Boundaries without a line are passed over: with "ab", a two-character break and "cd",
        // Right goes from 2 to 4 and Left back again. The ends 0 and n are returned even if
        // unplaced.
        for (int k = a - 1; k > 0; --k)
            if (m_boundaries[static_cast<std::size_t>(k)].line != -1)
                return k;
        return 0;
    case kKeyRight:
        for (int k = a + 1; k < n; ++k)
            if (m_boundaries[static_cast<std::size_t>(k)].line != -1)
                return k;
        return n;
    case kKeyUp:
    case kKeyDown: {
        if (here.line == -1)
            return a;
        // Above the first line or below the last the search gives -1 and the caret stays.
        const int target = nearestOnLine(key == kKeyUp ? here.line - 1 : here.line + 1, here.x);
        return target < 0 ? a : target;
    }
    default:
        return a;
    }
}

// Only the span's own range can hold its boundaries, so the search stays on one line.
int CaretMap::nearestOnLine(int line, double x) const
{
    if (line < 0 || line >= static_cast<int>(m_spans.size()))
        return -1;
    const BoundaryRange range = rangeOf(m_spans[static_cast<std::size_t>(line)]);
    const std::int64_t first = std::max<std::int64_t>(range.first, 0);
    const std::int64_t last = std::min<std::int64_t>(range.last, textLength());
    int best = -1;
    double bestDistance = 0;
    for (std::int64_t k = first; k <= last; ++k) {
        const CaretBoundary &b = m_boundaries[static_cast<std::size_t>(k)];
        if (b.line != line)
            continue;
        const double distance = std::abs(b.x - x);
        // On a tie the earlier boundary wins.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(k);
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<SelectionRun> CaretMap::selectionRuns(int selStart, int selLength) const
{
    std::vector<SelectionRun> runs;
    if (selLength <= 0)
        return runs;
    const int n = textLength();
    const int first = clampBoundary(selStart);
    // Start plus length can exceed 32 bits, so the sum is made in 64 and then clamped.
    const int last = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(selStart) + selLength, 0, n));
    if (first >= last)
        return runs; // the whole selection lies beyond the text
    bool open = false;
    for (int k = first; k <= last; ++k) {
        const CaretBoundary &b = m_boundaries[static_cast<std::size_t>(k)];
        // A gap closes the run, so the next placed boundary starts a new one even on the same
        // line.
        if (b.line == -1) {
            open = false;
        } else if (open && runs.back().line == b.line) {
            runs.back().x1 = b.x;
        } else {
            runs.push_back({b.line, b.x, b.x, b.y});
            open = true;
        }
    }
    return runs;
}

} // namespace vellora

/*
 * Checks how CaretMap places the caret boundaries of laid-out text, moves between them by key and
 * turns a selection into runs per line. A text of n characters has n + 1 boundaries, numbered from
 * 0. The map is first reset with the text length and the lines' spans, then each span is placed
 * with its origin and offsets; a boundary that no placed span covers has line -1. Navigation and
 * selection read only what was placed, and the last test feeds them into a LineEdit.
 */
#include "shapes/text/caret_map.h"

#include "base/shift_state.h"
#include "shapes/text/line_edit.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace vellora;

namespace {

// "ab\r\ncd\r\nefg": three lines, the line breaks' boundaries (3 and 7) on none.
//   line 0 at y 0:  boundaries 0 1 2    at x 0 2 4
//   line 1 at y 5:  boundaries 4 5 6    at x 1 4 7   (span x 1)
//   line 2 at y 10: boundaries 8 9 10 11 at x 0 2 4 6
CaretMap threeLines()
{
    CaretMap map;
    // A span is its first character, counted from 1, and its length. {5, 2} therefore covers
    // boundaries 4, 5 and 6, one more than its characters.
    map.reset(11, {{1, 2}, {5, 2}, {9, 3}});
    const std::vector<double> line0 = {0, 2, 4};
    const std::vector<double> line1 = {0, 3, 6};
    const std::vector<double> line2 = {0, 2, 4, 6};
    // The offsets hold one value for each boundary of the span and are relative to its x.
    map.placeSpan(0, 0, 0, line0);
    map.placeSpan(1, 1, 5, line1);
    map.placeSpan(2, 0, 10, line2);
    return map;
}

} // namespace

TEST(CaretMapTest, PlacesSpansAtTheirOrigin)
{
    const CaretMap map = threeLines();
    ASSERT_EQ(map.boundaries().size(), 12u);
    EXPECT_EQ(map.boundary(3).line, -1);
    EXPECT_EQ(map.boundary(7).line, -1);
    EXPECT_EQ(map.boundary(5).line, 1);
    EXPECT_DOUBLE_EQ(map.boundary(5).x, 4);
    EXPECT_DOUBLE_EQ(map.boundary(5).y, 5);
    EXPECT_DOUBLE_EQ(map.boundary(11).x, 6);
}

TEST(CaretMapTest, NavigationTable)
{
    const CaretMap map = threeLines();
    struct Case {
        const char *name;
        int key;
        int from;
        int to;
    };
    const Case cases[] = {
        {"End: last boundary of the first line", kKeyEnd, 0, 2},
        {"End on the middle line", kKeyEnd, 4, 6},
        {"End on the last line is the text end", kKeyEnd, 9, 11},
        {"Home on the middle line", kKeyHome, 6, 4},
        {"Home on the first line", kKeyHome, 1, 0},
        {"End off any line stays", kKeyEnd, 3, 3},
        {"Home off any line stays", kKeyHome, 7, 7},
        {"Left skips the line break", kKeyLeft, 4, 2},
        {"Left from a line break", kKeyLeft, 3, 2},
        {"Left at the start", kKeyLeft, 0, 0},
        {"Left to the start", kKeyLeft, 1, 0},
        {"Right skips the line break", kKeyRight, 2, 4},
        {"Right across the second break", kKeyRight, 6, 8},
        {"Right at the end", kKeyRight, 11, 11},
        {"Up: the same x", kKeyUp, 5, 2},
        {"Up: nearest x, first of a tie", kKeyUp, 4, 0},
        {"Up past the line above's end", kKeyUp, 6, 2},
        {"Up from the last line", kKeyUp, 11, 6},
        {"Down: nearest x", kKeyDown, 1, 4},
        {"Down: the same x", kKeyDown, 2, 5},
        {"Down: nearest x, first of a tie", kKeyDown, 4, 8},
        {"Down from the middle line", kKeyDown, 5, 10},
        {"Up from the first line stays", kKeyUp, 1, 1},
        {"Down from the last line stays", kKeyDown, 9, 9},
        {"Up off any line stays", kKeyUp, 7, 7},
        {"other keys stay", kKeyDelete, 5, 5},
        {"a boundary beyond the text is taken as the end", kKeyLeft, 40, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(map.navigate(c.key, c.from), c.to) << c.name;
}

TEST(CaretMapTest, LineWithoutBoundariesLeavesTheCaret)
{
    // Four spans laid out, the last never placed (e.g. an empty trailing span whose only
    // boundary another span took): Down from line 2 finds nothing and stays.
    CaretMap map;
    // The last span would start at boundary 11, which is also the end of the third span.
    const std::vector<CaretSpan> spans = {{1, 2}, {5, 2}, {9, 3}, {12, 0}};
    map.reset(11, spans);
    const std::vector<double> line2 = {0, 2, 4, 6};
    map.placeSpan(2, 0, 10, line2);
    EXPECT_EQ(map.navigate(kKeyDown, 9), 9);
    EXPECT_EQ(map.navigate(kKeyUp, 9), 9) << "line 1 holds no boundary";
}

TEST(CaretMapTest, StoredSpansOutsideTheTextAreClipped)
{
    CaretMap map;
    // The first span starts far beyond the text, and its start plus its count does not fit an int.
    // The second begins before the text and reaches past its end. The third has a negative count,
    // which acts as 0 and leaves boundary 2 alone.
    map.reset(4, {{INT_MAX, 5}, {-3, 10}, {3, -7}});
    const std::vector<double> offsets(12, 1.0);
    map.placeSpan(0, 0, 0, offsets);
    map.placeSpan(1, 0, 0, offsets);
    map.placeSpan(2, 0, 0, offsets);
    map.placeSpan(7, 0, 0, offsets); // no such span
    // The span at index 0 lies wholly outside, so no boundary may name it.
    for (const CaretBoundary &b : map.boundaries())
        EXPECT_NE(b.line, 0);
    EXPECT_EQ(map.boundary(0).line, 1);
    EXPECT_EQ(map.boundary(2).line, 2) << "a negative count still places the span's first boundary";
    EXPECT_EQ(map.navigate(kKeyEnd, 0), 4);
    EXPECT_EQ(map.navigate(kKeyHome, 0), 0);
    // Every offset is 1, so all boundaries of the line above are equally near, and the first one
    // is taken.
    EXPECT_EQ(map.navigate(kKeyUp, 2), 0);
    // Start plus length would overflow an int here; a start beyond the text must simply give no
    // runs.
    EXPECT_TRUE(map.selectionRuns(INT_MAX - 1, INT_MAX).empty());
}

TEST(CaretMapTest, SelectionRunsPerLine)
{
    const CaretMap map = threeLines();
    // The arguments are a start and a length, so this selects boundaries 1 to 9. The run on the
    // last line therefore reaches boundary 9 at x 2.
    const std::vector<SelectionRun> runs = map.selectionRuns(1, 8);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].line, 0);
    EXPECT_DOUBLE_EQ(runs[0].x0, 2);
    EXPECT_DOUBLE_EQ(runs[0].x1, 4);
    EXPECT_DOUBLE_EQ(runs[0].y, 0);
    EXPECT_EQ(runs[1].line, 1);
    EXPECT_DOUBLE_EQ(runs[1].x0, 1);
    EXPECT_DOUBLE_EQ(runs[1].x1, 7);
    EXPECT_DOUBLE_EQ(runs[1].y, 5);
    EXPECT_EQ(runs[2].line, 2);
    EXPECT_DOUBLE_EQ(runs[2].x0, 0);
    EXPECT_DOUBLE_EQ(runs[2].x1, 2);
    EXPECT_DOUBLE_EQ(runs[2].y, 10);

    EXPECT_TRUE(map.selectionRuns(4, 0).empty());
}

TEST(CaretMapTest, SelectionRunsSplitWhereLinesMeetWithoutABreak)
{
    // "ab cd" wrapped after the space: the boundary after the space is the next line's first.
    CaretMap map;
    // Both spans cover boundary 3, and the line placed later keeps it.
    map.reset(5, {{1, 3}, {4, 2}});
    const std::vector<double> first = {0, 1, 2, 3};
    const std::vector<double> second = {0, 1, 2};
    map.placeSpan(0, 0, 0, first);
    map.placeSpan(1, 0, 4, second);
    const std::vector<SelectionRun> runs = map.selectionRuns(1, 3);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].line, 0);
    EXPECT_DOUBLE_EQ(runs[0].x0, 1);
    EXPECT_DOUBLE_EQ(runs[0].x1, 2);
    EXPECT_EQ(runs[1].line, 1);
    EXPECT_DOUBLE_EQ(runs[1].x0, 0);
    EXPECT_DOUBLE_EQ(runs[1].x1, 1);
}

TEST(CaretMapTest, DrivesTheLineEditor)
{
    const CaretMap map = threeLines();
    LineEdit edit;
    edit.loadText(u"ab\r\ncd\r\nefg");
    // The lambda holds a reference, so the map must outlive the editor; declaring it first ensures
    // that.
    edit.setNavigation([&map](int key, int boundary) { return map.navigate(key, boundary); });

    edit.keyDown(kKeyHome, 0); // last line's start
    EXPECT_EQ(edit.caretPos(), 8);
    // Shift keeps the other end of the selection at 8. The first Up goes from x 0 to boundary 4 at
    // x 1, and the second meets a tie between 0 and 2 and takes 0.
    edit.keyDown(kKeyUp, ssShift);
    edit.keyDown(kKeyUp, ssShift);
    EXPECT_EQ(edit.caretPos(), 0);
    EXPECT_EQ(edit.selStart(), 0);
    EXPECT_EQ(edit.selLength(), 8);
    // Delete removes the eight selected characters, two lines with their breaks, and leaves the
    // third line.
    edit.keyDown(kKeyDelete, 0);
    EXPECT_EQ(edit.text(), u"efg");
}

/*
 * Runs in-place editing of a text shape. beginEdit saves the text and hands a copy to a LineEdit;
 * keys go to that editor, and its change handler, editorChanged, writes text, selection and caret
 * back into the shape and rebuilds the caret map. paintSelection draws from those copied positions
 * and the map, so they must be refreshed together. Accepting or cancelling is passed to the
 * document if there is one, and endEdit drops the editor and restores the saved text on cancel.
 */
#include "shapes/text/text_base_shape.h"

#include "base/rounding.h"
#include "base/shift_state.h"
#include "gfx/polygon.h"
#include "model/shape_host.h"
#include "shapes/text/caret_map.h"
#include "shapes/text/line_edit.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

constexpr Color32 kSelectionGrey = 0xFF808080;
constexpr Color kCaretNavy = rgbColor(0, 0, 128);

// The diagonal-cross brush: pixels on either diagonal of an 8-pixel grid.
bool onDiagonalCross(int x, int y) { return ((x + y) & 7) == 0 || ((x - y) & 7) == 0; }

// Fills the polygon (window pixels) into the canvas with a hatch instead of a solid colour:
// coverage goes into a scratch raster of the polygon's bounds, the hatch takes its pixels.
void fillHatched(Bitmap32 &canvas, const Polygon32 &polygon, Color32 color)
{
    std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const auto &c : polygon.contours())
        for (const FixedPoint &p : c) {
            // The shift rounds down and the + 1 makes the right and bottom edges exclusive: x =
            // 2.5 gives min 2 and max 3.
            minX = std::min(minX, p.x >> 16), maxX = std::max(maxX, (p.x >> 16) + 1);
            minY = std::min(minY, p.y >> 16), maxY = std::max(maxY, (p.y >> 16) + 1);
        }
    const PixelRect box = PixelRect{minX, minY, maxX, maxY}.intersected({0, 0, canvas.width(), canvas.height()});
    if (box.isEmpty())
        return;
    Bitmap32 mask(box.width(), box.height());
    mask.clear(0);
    Polygon32 local = polygon;
    // Shifts by whole pixels so that the box's top-left lands on the mask's (0, 0).
    for (auto &c : local.contours())
        for (FixedPoint &p : c)
            p = {p.x - box.left * kFixedOne, p.y - box.top * kFixedOne};
    // The hatch only asks whether a pixel is covered, so partial coverage would widen the shape.
    local.setAntialiased(false);
    local.fill(mask, 0xFFFFFFFF);
    for (int y = 0; y < box.height(); ++y) {
        const Color32 *m = mask.scanLine(y);
        Color32 *out = canvas.scanLine(box.top + y) + box.left;
        // The pattern is tested in canvas coordinates, not mask ones, so the hatches of
        // neighbouring runs join without a seam. Pixel (3, 5) is painted because 3 + 5 = 8.
        for (int x = 0; x < box.width(); ++x)
            if ((m[x] >> 24) != 0 && onDiagonalCross(box.left + x, box.top + y))
                out[x] = color;
    }
}

} // namespace

bool TextBaseShape::isEditedHere() const { return document() && document()->editedShape() == this; }

int TextBaseShape::navigate(int key, int boundary) const { return m_caretMap->navigate(key, boundary); }

// The map always gets the text length and spans; x and y positions are added only when there is
// text and a document to supply the resolution.
void TextBaseShape::computeCharPositions()
{
    std::vector<CaretSpan> spans;
    spans.reserve(m_spans.size());
    for (const TextSpan &s : m_spans)
        spans.push_back({s.charPos, s.charCount});
    m_caretMap->reset(int(m_text.size()), std::move(spans));
    if (m_text.empty() || !document())
        return;
    const double dpm = document()->screenDpm();
    prepareCaretFont(dpm);
    std::vector<double> offsets;
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        computeSpanPositions(m_spans[i], dpm, offsets);
        m_caretMap->placeSpan(int(i), m_spans[i].x, m_spans[i].y, offsets);
    }
}

void TextBaseShape::caretTick()
{
    if (!isEditing())
        return;
    m_caretVisible = !m_caretVisible;
    invalidate();
}

void TextBaseShape::beginEdit()
{
    m_savedText = m_text;
    // On refusal no editor is created, so the other edit methods, which test m_editor, do nothing.
    if (!allowEdit()) {
        if (document())
            document()->endEdit(false);
        return;
    }
    computeCharPositions();
    m_caretVisible = true;
    m_editor = std::make_unique<LineEdit>();
    m_editor->loadText(m_text);
    m_editor->setNavigation([this](int key, int boundary) { return navigate(key, boundary); });
    // Installed after loadText, so loading the text cannot come back as a change.
    m_editor->setChangeHandler([this] { editorChanged(); });
    if (document())
        m_editor->setClipboard(document()->clipboard());
    m_editor->selectAll();
    // Copied after selectAll, so the first paint shows the whole text selected.
    m_caretPos = m_editor->caretPos();
    m_selStart = m_editor->selStart();
    m_selLength = m_editor->selLength();
    invalidate();
}

void TextBaseShape::editorChanged()
{
    setText(m_editor->text());
    m_selStart = m_editor->selStart();
    m_selLength = m_editor->selLength();
    m_caretPos = m_editor->caretPos();
    m_caretVisible = true;
    // Has to follow setText, because the map is built from the shape's current text and spans.
    computeCharPositions();
    invalidate();
}

// Accepting needs no copying, since each change was already written to the shape by editorChanged.
// Without an editor, as on a second call, nothing happens.
void TextBaseShape::endEdit(bool accept)
{
    if (!m_editor)
        return;
    // The editor goes first, so restoring the text below is an ordinary change.
    m_editor.reset();
    m_caretVisible = false;
    if (!accept)
        setText(m_savedText);
    invalidate();
}

void TextBaseShape::editKeyDown(int &key, std::uint32_t shift)
{
    if (!m_editor)
        return;
    switch (editKeyAction(key, m_multiLine)) {
    case EditKeyAction::Cancel:
    case EditKeyAction::Accept: {
        // Worked out before key is cleared, as the action depends on it. A key set to 0 tells the
        // caller it was used up.
        const bool accept = editKeyAction(key, m_multiLine) == EditKeyAction::Accept;
        key = 0;
        if (document())
            document()->endEdit(accept);
        else
            endEdit(accept);
        return;
    }
    case EditKeyAction::ToEditor:
        if (m_editor->keyDown(key, shift))
            key = 0;
        return;
    }
}

void TextBaseShape::editKeyPress(char32_t &key)
{
    if (m_editor && m_editor->keyPress(key))
        key = 0;
}

void TextBaseShape::editDblClick(WindowPoint)
{
    if (m_editor)
        m_editor->selectAll();
}

// A press outside the shape accepts the edit; one inside changes nothing here.
void TextBaseShape::editMouseDown(int, std::uint32_t, WindowPoint screenPoint)
{
    if (m_editor && !containsPoint(screenPoint) && document())
        document()->endEdit(true);
}

void TextBaseShape::paintSelection(Bitmap32 &canvas)
{
    if (!m_editor || !document()) {
        EffectShape::paintSelection(canvas);
        return;
    }
    const float pitch = linePitch();
    auto toScreen = [&](double x, double y) {
        // Caret positions are kept unmirrored, so x is flipped within the width: in a 40 mm wide
        // shape 10 becomes 30.
        if (isMirrored())
            x = docWidth() - x;
        const WindowPoint p = document()->docToScreen(localToDoc({float(x), float(y)}));
        return toFixedPoint(p.x, p.y);
    };
    for (const SelectionRun &run : m_caretMap->selectionRuns(m_selStart, m_selLength)) {
        Polygon32 quad;
        quad.add(toScreen(run.x0, run.y));
        quad.add(toScreen(run.x1, run.y));
        quad.add(toScreen(run.x1, run.y + pitch));
        quad.add(toScreen(run.x0, run.y + pitch));
        fillHatched(canvas, quad, kSelectionGrey);
    }
    // The caret may stand after the last character, so a text of five characters has the valid
    // positions 0 to 5.
    if (m_caretVisible && m_caretPos >= 0 && m_caretPos <= m_caretMap->textLength()) {
        const CaretBoundary &b = m_caretMap->boundary(m_caretPos);
        Polygon32 line;
        line.setClosed(false);
        line.add(toScreen(b.x, b.y));
        line.add(toScreen(b.x, b.y + pitch));
        // An open line encloses no area; its outline, grown by one pixel (1.0 in 16.16), gives the
        // fill something to cover.
        line.outline().grow(kFixedOne, 0).fill(canvas, colorToColor32(resolveColor(kCaretNavy), 255));
    }
}

} // namespace vellora

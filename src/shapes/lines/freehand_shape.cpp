/*
 * Records mouse strokes as contours while the shape is being edited, and ends the session on a
 * key, a right click or, without auto-restart, on releasing the button. Pressing starts a contour,
 * moving adds points, and releasing ends the stroke. Each recorded point may move the shape's box
 * and with it the local origin, so the last point is kept in step with the stored ones. Ending the
 * session either trims leftover contours or has the document delete the shape.
 */
#include "shapes/lines/freehand_shape.h"

#include "base/shift_state.h"
#include "model/xml.h"

namespace vellora {

// Strokes start open and unfilled; pressing Space during the session is what closes them.
FreehandShape::FreehandShape()
{
    setStorePoints(true);
    setClosed(false);
    setUseFill(false);
    setInsertCursor(CursorId::InsertShape);
}

DocPoint FreehandShape::toLocal(WindowPoint screenPoint) const { return docToLocal(windowToDoc(screenPoint)); }

// A contour with one point or none is emptied and used again, so repeated clicks or restarts do
// not leave a trail of stubs.
void FreehandShape::startContour()
{
    Contours &c = editableContours();
    if (!c.empty() && c.back().size() < 2)
        c.back().clear();
    else
        newContour();
}

void FreehandShape::recordPoint(DocPoint p)
{
    addPoint(p);
    // The box follows the strokes: points move so the box starts at their top-left corner.
    const DocRect box = pointsBounds();
    // Until the points span both directions there is no box to fit, so a lone point or a level
    // stroke stays in the old frame. With box.left at -3, the points and m_last move by +3 and the
    // shape by -3, which leaves the stroke in place on the page.
    if (box.width() > 0 && box.height() > 0) {
        offsetPoints(-box.left, -box.top);
        m_last = {m_last.x - box.left, m_last.y - box.top};
        setBoundsKeepAngle(docLeft() + box.left, docTop() + box.top, box.width(), box.height());
    }
    markCacheStale();
    invalidate();
}

// Ends the session through the document when there is one, so that its edit state ends too.
void FreehandShape::leave(bool accept)
{
    if (document())
        document()->endEdit(accept);
    else
        endEdit(accept);
}

void FreehandShape::beginEdit()
{
    // The session stays open: strokes are drawn until a key or the right button ends it.
    invalidate();
}

void FreehandShape::endEdit(bool accept)
{
    m_drawing = false;
    // Without a document there is nobody to delete the shape, so it is trimmed and kept even when
    // the edit was rejected.
    if ((accept && !isEmpty()) || !document()) {
        Contours &c = editableContours();
        // Contours of 12, 1 and 0 points shrink to the one of 12. The first contour is not
        // removed, only emptied below if it holds a single point.
        while (c.size() > 1 && c.back().size() <= 1)
            c.pop_back();
        if (c.size() == 1 && c.back().size() == 1)
            c.back().clear();
        markCacheStale();
        invalidate();
        return;
    }
    // Rejected, or nothing was drawn: the shape goes, once the edit call has returned.
    document()->deleteShapeLater(*this);
}

// Keys that end the session are set to 0 for the caller; other keys pass through unchanged.
void FreehandShape::editKeyDown(int &key, std::uint32_t)
{
    switch (key) {
    case kKeyCancel:
    case kKeyEscape:
        key = 0;
        leave(false);
        return;
    case 32: // Space closes the outline
        key = 0;
        setClosed(true);
        leave(true);
        return;
    case kKeyTab:
    case kKeyReturn:
    case kKeyExecute:
    case kKeyF2:
        key = 0;
        leave(true);
        return;
    default:
        return;
    }
}

void FreehandShape::editMouseDown(int, std::uint32_t shift, WindowPoint screenPoint)
{
    if (shift & ssRight) {
        leave(true);
        return;
    }
    m_drawing = true;
    m_last = toLocal(screenPoint);
    startContour();
    recordPoint(m_last);
}

void FreehandShape::editMouseMove(std::uint32_t, WindowPoint screenPoint)
{
    if (!m_drawing)
        return;
    const DocPoint p = toLocal(screenPoint);
    const float dx = p.x - m_last.x, dy = p.y - m_last.y;
    if (dx * dx + dy * dy > kMinStepSquared) {
        // Must be set before recordPoint(), which shifts m_last along with the stored points when
        // the box moves; setting it afterwards would bring back the old frame.
        m_last = p;
        recordPoint(p);
    }
}

void FreehandShape::editMouseUp(int, std::uint32_t, WindowPoint screenPoint)
{
    if (!m_drawing)
        return;
    const DocPoint p = toLocal(screenPoint);
    // The minimum step is not applied here, so the stroke ends exactly where the button was
    // released.
    if (!(p == m_last))
        recordPoint(p);
    m_drawing = false;
    if (m_autoRestart)
        startContour();
    else
        leave(true);
}

void FreehandShape::paintSelection(Bitmap32 &canvas)
{
    if (document() && document()->editedShape() == this)
        return; // the strokes themselves show what is being drawn
    PolygonShape::paintSelection(canvas);
}

const Shape::Properties &FreehandShape::propertyTable()
{
    static const Properties table(&PolygonShape::propertyTable(),
                                  {prop::number<Shape, &FreehandShape::m_autoRestart, &FreehandShape::setAutoRestart>(
                                      PropertyType::Bool, "AutoRestart", 0)});
    return table;
}

void FreehandShape::saveToXml(XmlElement &node) const
{
    PolygonShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void FreehandShape::loadFromXml(const XmlElement &node)
{
    PolygonShape::loadFromXml(node);
    propertyTable().load(*this, node);
}

} // namespace vellora

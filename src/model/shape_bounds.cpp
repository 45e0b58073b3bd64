// Geometry of the shape base: size limits, bounds, anchoring of children, frames.
#include "model/shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellora {

// ---- Bounds ---------------------------------------------------------------------------------

bool Shape::constrainSize(float &w, float &h) const
{
    // A shape that may not be resized gets its current size written back over the request, so the
    // caller can go on using the values; false reports the refusal.
    if (!m_allowResize) {
        w = m_docWidth;
        h = m_docHeight;
        return false;
    }
    const SizeConstraint &c = m_constraint;
    // A limit of 0 is skipped. The maximum is applied after the minimum, so it wins if the two
    // contradict each other.
    if (c.minWidth > 0)
        w = std::max(w, c.minWidth);
    if (c.maxWidth > 0)
        w = std::min(w, c.maxWidth);
    if (c.minHeight > 0)
        h = std::max(h, c.minHeight);
    if (c.maxHeight > 0)
        h = std::min(h, c.maxHeight);
    // The negated comparison also catches NaN, which a plain "less than" test would let through;
    // the size is then 0.1 mm, so the ratio test below never divides by zero.
    if (!(w > 0.1f))
        w = 0.1f;
    if (!(h > 0.1f))
        h = 0.1f;
    const float r = m_aspectRatio;
    // A ratio of 0 (never locked) or one made from a zero height would collapse the size.
    if (m_preserveAspect && r > 0 && std::isfinite(r)) {
        // The ratio is width over height, and the side that is too long is cut. With r = 2, 100 x
        // 40 becomes 80 x 40 and 60 x 40 becomes 60 x 30.
        if (w / h > r)
            w = h * r;
        else
            h = w / r;
        // Cutting a side can take it below its minimum again. With r = 2 and a minimum width of
        // 90, the 80 x 40 above becomes 90 x 45.
        if (w < c.minWidth) {
            w = c.minWidth;
            h = c.minWidth / r;
        }
        if (h < c.minHeight) {
            h = c.minHeight;
            w = c.minHeight * r;
        }
    }
    return true;
}

bool Shape::constrainMove(float &left, float &top, float width, float height) const
{
    // A shape locked against moving is held in place only while its size stays the same, because
    // dragging its left or top edge has to shift the origin.
    if (!m_allowMove && width == m_docWidth && height == m_docHeight) {
        left = m_docLeft;
        top = m_docTop;
    }
    return m_allowMove;
}

void Shape::setBounds(float left, float top, float width, float height)
{
    // The size is settled first because constrainMove() compares it with the current one: a
    // refused resize then counts as no resize, and a locked position holds.
    constrainSize(width, height);
    constrainMove(left, top, width, height);
    setBoundsKeepAngle(left, top, width, height);
}

void Shape::setBoundsRect(const DocRect &r)
{
    // The corners may come in either order, as from a drag up and to the left; the result has a
    // non-negative size.
    setBounds(std::min(r.left, r.right), std::min(r.top, r.bottom), std::abs(r.right - r.left),
              std::abs(r.bottom - r.top));
}

void Shape::reapplyConstraints()
{
    float w = m_docWidth, h = m_docHeight;
    constrainSize(w, h);
    setBoundsKeepAngle(m_docLeft, m_docTop, w, h);
}

// Applies neither the size limits nor the move and resize permissions; setBounds() is the entry
// that does.
void Shape::setBoundsKeepAngle(float left, float top, float width, float height)
{
    setDocBounds(left, top, width, height, m_docAngle);
}

void Shape::anchorChildren(float oldWidth, float oldHeight, float newWidth, float newHeight)
{
    for (auto &c : m_children) {
        const Anchors a = c->anchors();
        AnchorAxis x, y;
        if (a & anDefault) {
            // The default bit overrides the others: position follows in proportion, size only if
            // this group may be resized, and the lock bits are ignored. So 0x61 behaves as
            // proportional although both of its lock bits are set.
            x = y = AnchorAxis{true, m_allowResize, false, false};
        } else {
            x = {bool(a & anPosXProp), bool(a & anSizeXProp), bool(a & anLeftLock), bool(a & anRightLock)};
            y = {bool(a & anPosYProp), bool(a & anSizeYProp), bool(a & anTopLock), bool(a & anBottomLock)};
        }
        float left, width, top, height;
        anchorAlongAxis(x, oldWidth, newWidth, c->docLeft(), c->docWidth(), left, width);
        anchorAlongAxis(y, oldHeight, newHeight, c->docTop(), c->docHeight(), top, height);
        try {
            c->setBoundsKeepAngle(left, top, width, height);
        } catch (const std::exception &) {
            // A child that cannot follow keeps its place; the group's own bounds still apply.
        }
    }
}

void Shape::setDocBounds(float left, float top, float width, float height, float angle)
{
    // Unchanged bounds return before any repaint, notification or callback. The angle is compared
    // in normalized form, the form m_docAngle is tested against again below.
    if (left == m_docLeft && top == m_docTop && width == m_docWidth && height == m_docHeight &&
        normalizeAngle(angle) == m_docAngle)
        return;
    // Called here while the old geometry still stands and again after the change, so both the old
    // and the new place are covered.
    invalidate();
    if (m_parent)
        m_parent->markCacheStale();
    const bool sizeChanges = width != m_docWidth || height != m_docHeight;
    // The children are laid out while m_docWidth and m_docHeight still hold the old size, which
    // the anchoring needs beside the new one.
    if (m_grouped && sizeChanges)
        anchorChildren(m_docWidth, m_docHeight, width, height);
    {
        // One host update spans up to three setters and ends with this block, before the repaint
        // and the notifications.
        const HostUpdateGuard update(m_document);
        if (left != m_docLeft || top != m_docTop)
            setPosition(left, top);
        if (sizeChanges)
            setSize(width, height);
        if (normalizeAngle(angle) != m_docAngle)
            setDocAngle(angle);
    }
    invalidate();
    changed();
    if (m_boundsCallback)
        m_boundsCallback(*this);
}

void Shape::rotateAboutCenter(float angle)
{
    // The centre is found in the parent's frame, then the origin that puts it there at the new
    // angle. A 40 x 20 shape at (0, 0) has its centre at (20, 10); turned from 0 to 90 degrees,
    // its origin becomes (10, 30).
    const double w2 = m_docWidth / 2.0, h2 = m_docHeight / 2.0;
    const double cx = m_docLeft + w2 * m_cos + h2 * m_sin;
    const double cy = m_docTop - w2 * m_sin + h2 * m_cos;
    const float a = normalizeAngle(angle);
    const double c = std::cos(double(a) * kDegToRad), s = std::sin(double(a) * kDegToRad);
    setDocBounds(float(cx - w2 * c - h2 * s), float(cy + w2 * s - h2 * c), m_docWidth, m_docHeight, a);
}

void Shape::applyDrag()
{
    // Bounds come before the angle, since the turn is made about the centre of the box as it
    // stands after limits and permissions.
    setBounds(m_view.drag.newLeft, m_view.drag.newTop, m_view.drag.newWidth, m_view.drag.newHeight);
    rotateAboutCenter(m_view.drag.newAngle);
}

void Shape::inflate(float dx, float dy)
{
    setBoundsKeepAngle(m_docLeft - dx, m_docTop - dy, m_docWidth + 2 * dx, m_docHeight + 2 * dy);
}

void Shape::centerAt(float x, float y)
{
    const DocRect b = boundingBox();
    const float dx = x - (b.left + b.right) / 2, dy = y - (b.top + b.bottom) / 2;
    setBoundsKeepAngle(m_docLeft + dx, m_docTop + dy, m_docWidth, m_docHeight);
}

void Shape::setBoxLeft(float value)
{
    // The origin corner of a rotated shape need not lie on the box edge, so it is shifted by the
    // distance the edge has to travel. With the origin at 10 and the edge at 4, a value of 0 gives
    // an origin of 6.
    setBounds(m_docLeft + value - boundingBox().left, m_docTop, m_docWidth, m_docHeight);
}

void Shape::setBoxTop(float value)
{
    setBounds(m_docLeft, m_docTop + value - boundingBox().top, m_docWidth, m_docHeight);
}

void Shape::setBoxRight(float value)
{
    setBounds(m_docLeft + value - boundingBox().right, m_docTop, m_docWidth, m_docHeight);
}

void Shape::setBoxBottom(float value)
{
    setBounds(m_docLeft, m_docTop + value - boundingBox().bottom, m_docWidth, m_docHeight);
}

// ---- Frames ---------------------------------------------------------------------------------

DocPoint Shape::localToParent(DocPoint p) const
{
    // Turns about the shape's origin corner, not its centre; a positive angle swings the local x
    // axis towards smaller y.
    return {float(p.x * m_cos + p.y * m_sin + m_docLeft), float(-p.x * m_sin + p.y * m_cos + m_docTop)};
}

DocPoint Shape::parentToLocal(DocPoint p) const
{
    const double x = double(p.x) - m_docLeft, y = double(p.y) - m_docTop;
    return {float(x * m_cos - y * m_sin), float(x * m_sin + y * m_cos)};
}

DocPoint Shape::localToDoc(DocPoint p) const
{
    for (const Shape *s = this; s; s = s->m_parent)
        p = s->localToParent(p);
    return p;
}

DocPoint Shape::docToLocal(DocPoint p) const
{
    // The way down starts at the outermost ancestor, the reverse of the parent links, so the chain
    // is collected first and walked backwards.
    std::vector<const Shape *> chain;
    for (const Shape *s = this; s; s = s->m_parent)
        chain.push_back(s);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->parentToLocal(p);
    return p;
}

DocPoint Shape::localToCache(DocPoint p) const
{
    if (!(m_cacheDpm > 0))
        return {-1, -1};
    return {float(m_cacheOriginX + double(p.x) * m_cacheDpm), float(m_cacheOriginY + double(p.y) * m_cacheDpm)};
}

static DocRect boxOf(const Shape &s, float l, float t, float r, float b)
{
    // Under rotation any corner can be the extreme one, so all four are mapped.
    const DocPoint c[4] = {s.localToParent({l, t}), s.localToParent({l, b}), s.localToParent({r, t}),
                           s.localToParent({r, b})};
    DocRect box{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const DocPoint &p : c) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

DocRect Shape::boundingBox() const { return boxOf(*this, 0, 0, m_docWidth, m_docHeight); }

DocRect Shape::extendedBox() const
{
    const Margins &m = m_effectiveMargins;
    return boxOf(*this, -m.left, -m.top, m_docWidth + m.right, m_docHeight + m.bottom);
}

DocRect Shape::localExtendedRect() const
{
    const Margins &m = m_effectiveMargins;
    return {-m.left, -m.top, m_docWidth + m.right, m_docHeight + m.bottom};
}

DocPoint Shape::snapPoint(DocPoint point) const
{
    if (!m_parent)
        return point;
    // The point climbs one frame per level until a shape without a parent or an override settles
    // it, then is converted back on the return.
    return parentToLocal(m_parent->snapPoint(localToParent(point)));
}

DocRect Shape::childrenBounds() const
{
    if (m_children.empty())
        return {};
    // Seeded with a real child's box, so a default rectangle never enters the union.
    DocRect r = m_children.front()->boundingBox();
    for (const auto &c : m_children)
        r = r.united(c->boundingBox());
    return r;
}

void Shape::fitToChildren()
{
    if (m_children.empty())
        return;
    const DocRect b = childrenBounds();
    // The children move so the union's corner becomes the group's origin, and the group
    // moves to where that corner was, so nothing changes place on the page.
    const DocPoint origin = localToParent({b.left, b.top});
    // The union was measured once, before any child moves. In an unrotated group at 20 with b.left
    // = 5, a child at 8 goes to 3 and the origin to 25, so it stays at 28.
    for (const auto &c : m_children)
        c->setBoundsKeepAngle(c->docLeft() - b.left, c->docTop() - b.top, c->docWidth(), c->docHeight());
    // Off while the box changes, so the children are not laid out by their anchors.
    m_grouped = false;
    setBounds(origin.x, origin.y, b.width(), b.height());
    m_grouped = true;
    recomputeEffectiveMargins();
    for (const auto &c : m_children)
        if (c->preserveAspect()) {
            lockAspectRatio();
            break;
        }
    for (const auto &c : m_children) {
        c->select(false);
        c->setAllowSelect(false);
    }
}

} // namespace vellora

/*
 * Shows a picture scaled to fit and lets the user drag a crop frame over it. The frame, m_rect, is
 * kept in picture pixels as fractions; toWidget() and toPicture() convert with the scale and
 * origin that resizeEvent() works out, so a new widget size does not touch the crop. Mouse events
 * find a handle with handleAt() and pass picture points to dragHandle(), which ends in
 * keepInside(). Rounding to whole pixels happens in cropRect(), when the result is asked for. The
 * dialog adds the proportions switch and the OK button and hands its aspect to the view.
 */
#include "shell/panels/crop_dialog.h"

#include "effects/mask_effect.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

constexpr double kHandle = 4; // half a handle's side, in widget pixels

// Goes clockwise from the top left, with corners at even numbers and edge middles at odd ones.
// handleAt(), dragHandle() and the cursor table in mouseMoveEvent() rely on this numbering.
QPointF handlePoint(const QRectF &r, int i)
{
    switch (i) {
    case 0:
        return r.topLeft();
    case 1:
        return {r.center().x(), r.top()};
    case 2:
        return r.topRight();
    case 3:
        return {r.right(), r.center().y()};
    case 4:
        return r.bottomRight();
    case 5:
        return {r.center().x(), r.bottom()};
    case 6:
        return r.bottomLeft();
    default:
        return {r.left(), r.center().y()};
    }
}

} // namespace

CropView::CropView(const Bitmap32 &picture, const CropRect &crop, MaskEffect *mask, QWidget *parent)
    : QWidget(parent), m_mask(mask)
{
    setObjectName(QStringLiteral("ivBitmap"));
    setToolTip(tr("Drag the frame or its handles to choose the part of the picture to show"));
    setAccessibleName(tr("Picture with the crop area"));
    setMouseTracking(true);
    setMinimumSize(200, 150);
    // The QImage made here merely borrows the picture's memory; copy() gives the view its own
    // pixels, so it does not depend on how long the caller's bitmap lives.
    m_image = QImage(reinterpret_cast<const uchar *>(picture.bits()), picture.width(), picture.height(),
                     picture.width() * 4, QImage::Format_ARGB32)
                  .copy();
    // An empty crop stands for the whole picture, and so does a crop of which nothing is left
    // after clamping.
    const CropRect c = clampCrop(crop.isEmpty() ? CropRect{0, 0, picture.width(), picture.height()} : crop,
                                 picture.width(), picture.height());
    m_rect =
        c.isEmpty() ? QRectF(0, 0, picture.width(), picture.height()) : QRectF(c.left, c.top, c.width(), c.height());
}

// Rounds each edge by itself, so a frame from 10.4 to 20.6 becomes 10 to 21. The limits afterwards
// keep the result within the picture's pixels.
CropRect CropView::cropRect() const
{
    const int w = m_image.width(), h = m_image.height();
    CropRect c{int(std::lround(m_rect.left())), int(std::lround(m_rect.top())), int(std::lround(m_rect.right())),
               int(std::lround(m_rect.bottom()))};
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min(c.right, w);
    c.bottom = std::min(c.bottom, h);
    return c;
}

void CropView::setAspectLocked(bool locked, double aspect)
{
    // An aspect that is zero, negative or not finite leaves the lock off, since the sizes are
    // divided by it later.
    m_locked = locked && aspect > 0 && std::isfinite(aspect);
    m_aspect = m_locked ? aspect : 1;
    if (m_locked) {
        // Shrinks the rectangle about its centre to the aspect.
        const QPointF c = m_rect.center();
        double w = m_rect.width(), h = m_rect.height();
        // The side that is too long gives way, so the frame does not grow: 200 by 100 at an aspect
        // of 1.5 becomes 150 by 100, with 25 taken off at the left and right.
        if (w / h > m_aspect)
            w = h * m_aspect;
        else
            h = w / m_aspect;
        m_rect = QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
        keepInside();
    }
    update();
}

void CropView::keepInside()
{
    const double W = m_image.width(), H = m_image.height();
    // The size has to be cut before the position is clamped, or the upper limit W - width would
    // fall below 0 and std::clamp would get a reversed range. With the lock on, a 120 by 60 frame
    // of aspect 2 in a 100 by 100 picture is first cut to 100 by 60, then to 100 by 50.
    if (m_rect.width() > W || m_rect.height() > H) {
        double w = std::min(m_rect.width(), W), h = std::min(m_rect.height(), H);
        if (m_locked) {
            if (w / h > m_aspect)
                w = h * m_aspect;
            else
                h = w / m_aspect;
        }
        m_rect.setSize({w, h});
    }
    // The rectangle keeps its size and is pushed back inside the picture.
    m_rect.moveLeft(std::clamp(m_rect.left(), 0.0, W - m_rect.width()));
    m_rect.moveTop(std::clamp(m_rect.top(), 0.0, H - m_rect.height()));
}

void CropView::dragHandle(int handle, QPointF from, QPointF to)
{
    const QPointF d = to - from;
    if (handle == -1) {
        m_rect.translate(d);
        keepInside();
        update();
        return;
    }
    if (handle < 0 || handle > 7)
        return;
    const double W = m_image.width(), H = m_image.height();
    double l = m_rect.left(), t = m_rect.top(), r = m_rect.right(), b = m_rect.bottom();
    // A corner sets one horizontal and one vertical flag, an edge handle just one. Each moved edge
    // stops one pixel short of the opposite one, so the frame cannot turn inside out.
    const bool left = handle == 0 || handle == 6 || handle == 7, right = handle >= 2 && handle <= 4;
    const bool top = handle <= 2, bottom = handle >= 4 && handle <= 6;
    if (left)
        l = std::clamp(l + d.x(), 0.0, r - 1);
    if (right)
        r = std::clamp(r + d.x(), l + 1, W);
    if (top)
        t = std::clamp(t + d.y(), 0.0, b - 1);
    if (bottom)
        b = std::clamp(b + d.y(), t + 1, H);
    if (m_locked) {
        // The edge that moved decides; the other side follows, staying inside the picture.
        const bool horizontal = left || right;
        double w = r - l, h = b - t;
        // An edge handle fixes its own dimension and the other is computed. At a corner the frame
        // is enlarged to the aspect: with an aspect of 2, a drag to 100 by 40 gives 100 by 50.
        if (horizontal && !(top || bottom))
            h = w / m_aspect;
        else if (!horizontal)
            w = h * m_aspect;
        else if (w / h > m_aspect)
            h = w / m_aspect;
        else
            w = h * m_aspect;
        // The room is measured from the edge that stays put: up to r when the left edge moves,
        // otherwise from l to the picture's right side. The height check comes second and can only
        // reduce the width further, so both limits hold at the end.
        const double maxW = left ? r : W - l, maxH = top ? b : H - t;
        if (w > maxW) {
            w = maxW;
            h = w / m_aspect;
        }
        if (h > maxH) {
            h = maxH;
            w = h * m_aspect;
        }
        // The side opposite the moved one stays in place. An edge handle leaves the left or top
        // edge fixed in the other direction, so dragging the top edge widens or narrows the frame
        // at its right.
        if (left)
            l = r - w;
        else
            r = l + w;
        if (top)
            t = b - h;
        else
            b = t + h;
    }
    m_rect = QRectF(QPointF(l, t), QPointF(r, b));
    keepInside();
    update();
}

QRectF CropView::toWidget(const QRectF &p) const
{
    return {m_origin.x() + p.left() * m_scale, m_origin.y() + p.top() * m_scale, p.width() * m_scale,
            p.height() * m_scale};
}

QPointF CropView::toPicture(QPointF w) const { return (w - m_origin) / m_scale; }

int CropView::handleAt(QPointF at) const
{
    const QRectF r = toWidget(m_rect);
    for (int i = 0; i < 8; ++i) {
        const QPointF h = handlePoint(r, i);
        // A handle reacts within 6 widget pixels of its centre, 2 more than are drawn. Handles are
        // tried before the inside, so they win where both match, and the lowest number wins when a
        // small frame makes them overlap.
        if (std::abs(at.x() - h.x()) <= kHandle + 2 && std::abs(at.y() - h.y()) <= kHandle + 2)
            return i;
    }
    return r.contains(at) ? -1 : -2;
}

void CropView::resizeEvent(QResizeEvent *)
{
    // The smaller ratio lets the whole picture fit, and the rest is split evenly as a margin. A
    // 200 by 100 picture in a 400 by 300 widget gets scale 2 and origin (0, 50). The lower limit
    // of 1 avoids dividing by an empty picture's size.
    m_scale =
        std::min(double(width()) / std::max(m_image.width(), 1), double(height()) / std::max(m_image.height(), 1));
    m_origin = {(width() - m_image.width() * m_scale) / 2, (height() - m_image.height() * m_scale) / 2};
}

void CropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all = toWidget(QRectF(0, 0, m_image.width(), m_image.height()));
    p.drawImage(all, m_image);
    const QRectF r = toWidget(m_rect);
    // Outside the rectangle the picture is dimmed to half.
    QPainterPath outside;
    outside.addRect(all);
    QPainterPath inside;
    inside.addRect(r);
    p.fillPath(outside.subtracted(inside), QColor(255, 255, 255, 128));
    // With a mask, the inside shows how the mask will let the picture through.
    if (m_mask) {
        // The preview works on whole widget pixels. Its background is filled again first, because
        // the half-clear preview would otherwise let the picture drawn before show through.
        const QRect area = r.toAlignedRect().intersected(rect());
        if (!area.isEmpty()) {
            p.fillRect(area, palette().window());
            p.drawImage(area.topLeft(), maskedInside(area));
        }
    }
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    for (int i = 0; i < 8; ++i) {
        const QPointF h = handlePoint(r, i);
        p.drawRect(QRectF(h.x() - kHandle, h.y() - kHandle, 2 * kHandle, 2 * kHandle));
    }
}

QImage CropView::maskedInside(const QRect &area)
{
    QImage out(area.size(), QImage::Format_ARGB32);
    // The inner block ends the painter before the pixels are changed directly.
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(-area.topLeft());
        p.drawImage(toWidget(QRectF(0, 0, m_image.width(), m_image.height())), m_image);
    }
    ByteMap map;
    map.setSize(area.width(), area.height());
    std::fill(map.values.begin(), map.values.end(), std::uint8_t(255));
    m_mask->applyMasks(map, {0, 0, area.width(), area.height()});
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const std::uint8_t *m = map.values.data() + std::size_t(y) * std::size_t(area.width());
        // The mask value is mapped to an alpha of 128 to 255, so hidden parts stay faintly
        // visible: 0 gives 128, 128 gives 191 and 255 gives 255. Format_ARGB32 is not
        // premultiplied, so the colour bits can stay as they are.
        for (int x = 0; x < out.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFFu) | (QRgb(128 + m[x] * 127 / 255) << 24);
    }
    return out;
}

void CropView::mousePressEvent(QMouseEvent *event)
{
    m_drag = handleAt(event->position());
    m_last = toPicture(event->position());
}

void CropView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag >= -1 && (event->buttons() & Qt::LeftButton)) {
        const QPointF at = toPicture(event->position());
        const QRectF before = m_rect;
        dragHandle(m_drag, m_last, at);
        // A move that hit the picture's edge keeps the mouse's offset to the rectangle.
        m_last = m_drag == -1 ? m_last + (m_rect.topLeft() - before.topLeft()) : at;
        return;
    }
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int h = handleAt(event->position());
    setCursor(h >= 0 ? shapes[h] : h == -1 ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CropView::mouseReleaseEvent(QMouseEvent *) { m_drag = -2; }

CropDialog::CropDialog(const Bitmap32 &picture, const CropRect &crop, double aspect, bool locked, MaskEffect *mask,
                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCropBitmap"));
    setWindowTitle(tr("Select Crop Area"));
    resize(480, 369);
    auto *layout = new QVBoxLayout(this);
    m_view = new CropView(picture, crop, mask, this);
    layout->addWidget(m_view, 1);
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    buttons->setFixedHeight(72);
    auto *row = new QHBoxLayout(buttons);
    m_lock = new QCheckBox(tr("Keep the frame's proportions"), buttons);
    m_lock->setObjectName(QStringLiteral("chbAspectLock"));
    m_lock->setToolTip(tr("The crop area keeps the proportions of the picture frame"));
    m_lock->setAccessibleName(tr("The crop area keeps the proportions of the picture frame"));
    m_lock->setChecked(locked);
    auto *ok = new QPushButton(tr("OK"), buttons);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setToolTip(tr("Use the chosen area"));
    ok->setAccessibleName(tr("Use the chosen area"));
    ok->setDefault(true);
    row->addWidget(m_lock);
    row->addStretch(1);
    row->addWidget(ok);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_lock, &QCheckBox::toggled, this, [this, aspect](bool on) { m_view->setAspectLocked(on, aspect); });
    // The box was checked before its signal was connected, so the view gets its first lock state
    // here.
    m_view->setAspectLocked(locked, aspect);
}

} // namespace vellora

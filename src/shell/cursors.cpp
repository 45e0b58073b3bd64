/*
 * Maps the core's cursor ids to Qt cursors. Ids with a matching standard shape return that shape,
 * while Rotate and DragCopy are painted into 24 by 24 pixmaps and kept in function-local statics
 * after their first use.
 */
#include "shell/cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vellora {

namespace {

// A circular arrow: turning the shape.
QCursor rotateCursor()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arc;
    // Angles run counter-clockwise in degrees from three o'clock: the arc starts at 60 and sweeps
    // 280 to 340, leaving a gap of 80 on the right. Without the move first, arcTo() would add a
    // line from the path's origin.
    arc.arcMoveTo(4, 4, 16, 16, 60);
    arc.arcTo(4, 4, 16, 16, 60, 280);
    // The wide white stroke goes first, so the black one on top keeps a white rim of one pixel on
    // each side and shows on dark and light ground.
    for (const auto &[color, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arc);
    }
    QPolygonF head;
    head << QPointF(15, 1) << QPointF(21, 6) << QPointF(14, 9);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(head);
    // The hot spot is the centre of the circle.
    return QCursor(pm, 12, 12);
}

// The arrow with a plus: the moved selection is copied.
QCursor copyCursor()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF arrow;
    arrow << QPointF(1, 1) << QPointF(1, 15) << QPointF(5, 11) << QPointF(8, 17) << QPointF(10, 16) << QPointF(7, 10)
          << QPointF(12, 10);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    p.fillRect(13, 13, 10, 10, Qt::white);
    p.fillRect(14, 17, 8, 2, Qt::black);
    p.fillRect(17, 14, 2, 8, Qt::black);
    // The hot spot is the tip of the arrow, its first point.
    return QCursor(pm, 1, 1);
}

} // namespace

QCursor cursorFor(CursorId id)
{
    switch (id) {
    case CursorId::Arrow:
        return Qt::ArrowCursor;
    case CursorId::Cross:
    case CursorId::InsertLine:
    case CursorId::InsertShape:
    case CursorId::InsertEllipse:
    case CursorId::InsertPicture:
        return Qt::CrossCursor;
    case CursorId::InsertText:
        return Qt::IBeamCursor;
    case CursorId::SizeNESW:
        return Qt::SizeBDiagCursor;
    case CursorId::SizeNS:
        return Qt::SizeVerCursor;
    case CursorId::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case CursorId::SizeWE:
        return Qt::SizeHorCursor;
    case CursorId::HourGlass:
        return Qt::WaitCursor;
    case CursorId::AppStart:
        return Qt::BusyCursor;
    case CursorId::HandPoint:
        return Qt::PointingHandCursor;
    case CursorId::SizeAll:
        return Qt::SizeAllCursor;
    case CursorId::Rotate: {
        // Made on the first request, not at load time, because a QPixmap needs the application
        // object to exist.
        static const QCursor c = rotateCursor();
        return c;
    }
    case CursorId::DragCopy: {
        static const QCursor c = copyCursor();
        return c;
    }
    case CursorId::Default:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace vellora

/*
 * Turns a command's name into an icon whose picture is painted by code on a 24 by 24 grid. A table
 * built once maps each name to a small drawing function, and actionIcon() wraps the function it
 * finds in an icon engine together with the two colours. Nothing is painted at that point: when Qt
 * asks for a size and mode, the engine scales a painter to the grid, runs the function and keeps
 * the resulting pixmap. The engines refer to the table's entries instead of copying them, so the
 * table must stay unchanged for as long as an icon exists.
 */
#include "shell/mainwindow/action_icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <functional>
#include <map>
#include <tuple>

namespace vellora {

namespace {

using Draw = std::function<void(QPainter &, const QColor &ink, const QColor &accent)>;

// Draws the shaft and then two strokes back from the tip, each 5 units along the shaft and 4 to
// its side. From (20, 21) to (20, 12) the direction u is (0, -1) and the normal n is (1, 0), so
// the head's strokes end at (24, 17) and (16, 17). The pen is the caller's, so its width and
// colour must be set first.
void arrow(QPainter &p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Two equal points give no direction, and the division below would be by zero.
    if (len <= 0)
        return;
    const QPointF u = d / len, n(-u.y(), u.x());
    p.drawLine(to, to - u * 5 + n * 4);
    p.drawLine(to, to - u * 5 - n * 4);
}

// `front` chooses which sheet is filled: the upper right one when true, the lower left one when
// false. The other sheet is only an outline, so the filled one shows through where they overlap. A
// negative `arrowDir` points down, as y grows downwards; zero or more points up. The sheets are
// outlined with the caller's pen, as the wider one is set only for the arrow.
void stack(QPainter &p, const QColor &ink, const QColor &accent, bool front, int arrowDir)
{
    // Two sheets, the moving one in the accent colour, and an arrow up or down.
    p.setBrush(front ? QColor(Qt::transparent) : accent);
    p.drawRect(QRectF(3.5, 9.5, 11, 11));
    p.setBrush(front ? accent : QColor(Qt::transparent));
    p.drawRect(QRectF(8.5, 3.5, 11, 11));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.6));
    if (arrowDir < 0)
        arrow(p, {20, 12}, {20, 21});
    else
        arrow(p, {20, 21}, {20, 12});
}

// A guide line on one side (or through the middle) and two bars lined up on it.
void alignment(QPainter &p, const QColor &ink, const QColor &accent, bool vertical, int where)
{
    // Horizontal alignments line up along x with a vertical guide; vertical ones the reverse.
    const auto at = [vertical](double x, double y) { return vertical ? QPointF(y, x) : QPointF(x, y); };
    // `from` and `to` run along the axis being aligned and `across` is the offset on the other
    // one. The swap is done here as well as in `at`, because a rectangle needs its width and
    // height exchanged too.
    const auto bar = [&](double from, double to, double across, double thick) {
        p.drawRect(vertical ? QRectF(across, from, thick, to - from) : QRectF(from, across, to - from, thick));
    };
    // `where` is negative for left or top, zero for the middle and positive for right or bottom.
    const double guide = where < 0 ? 4 : where > 0 ? 20 : 12;
    p.setPen(QPen(ink, 2));
    p.drawLine(at(guide, 3), at(guide, 21));
    p.setPen(QPen(ink, 1));
    p.setBrush(accent);
    // Both bars end 1.5 units from a side guide: with the guide at 4 they start at 5.5, and with
    // it at 20 they end at 18.5. In the middle case they run from 5.5 to 18.5 and from 8.5 to
    // 15.5, both centred on the guide at 12.
    const double longFrom = where > 0 ? 4.5 : 5.5, longTo = where < 0 ? 19.5 : 18.5;
    const double shortFrom = where < 0 ? 5.5 : where > 0 ? 9.5 : 8.5, shortTo = where < 0 ? 14.5 : where > 0 ? 18.5 : 15.5;
    bar(longFrom, longTo, 5.5, 5);
    bar(shortFrom, shortTo, 13.5, 5);
}

// The function-local static is built on the first call and never changed afterwards, which keeps
// the references held by the icon engines valid. Each function starts with a one-unit ink pen and
// no brush, as set in DrawnIconEngine::pixmap(), and may leave the painter in any state, since
// every picture gets a painter of its own.
const std::map<QString, Draw> &drawings()
{
    static const std::map<QString, Draw> table = {
        {QStringLiteral("acFileNew"),
         [](QPainter &p, const QColor &, const QColor &a) {
             p.setBrush(Qt::white);
             // Coordinates ending in .5 put a one-unit line in the middle of a pixel, so at 24 by
             // 24 pixels the straight edges fill whole pixels instead of blurring over two.
             p.drawPolygon(QPolygonF({{5.5, 2.5}, {14.5, 2.5}, {19.5, 7.5}, {19.5, 21.5}, {5.5, 21.5}}));
             p.setBrush(a);
             p.drawPolygon(QPolygonF({{14.5, 2.5}, {14.5, 7.5}, {19.5, 7.5}}));
         }},
        {QStringLiteral("acFileOpen"),
         [](QPainter &p, const QColor &, const QColor &a) {
             p.setBrush(a);
             p.drawPolygon(QPolygonF({{2.5, 6.5}, {9.5, 6.5}, {11.5, 8.5}, {20.5, 8.5}, {20.5, 19.5}, {2.5, 19.5}}));
             // The front flap comes second, as it has to cover the lower part of the folder's
             // back.
             p.setBrush(Qt::white);
             p.drawPolygon(QPolygonF({{5.5, 11.5}, {22.5, 11.5}, {20.5, 19.5}, {2.5, 19.5}}));
         }},
        {QStringLiteral("acFileSave"),
         [](QPainter &p, const QColor &, const QColor &a) {
             p.setBrush(a);
             p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7.5, 3.5, 9, 6));
             p.drawRect(QRectF(6.5, 13.5, 11, 7));
         }},
        {QStringLiteral("acShapeAddRectangle"),
         [](QPainter &p, const QColor &ink, const QColor &a) {
             p.setBrush(a);
             p.drawRect(QRectF(3.5, 7.5, 13, 10));
             p.setPen(QPen(ink, 2));
             p.drawLine(QPointF(18, 4), QPointF(18, 12));
             p.drawLine(QPointF(14, 8), QPointF(22, 8));
         }},
        {QStringLiteral("acShapeDelete"),
         [](QPainter &p, const QColor &, const QColor &) {
             // A fixed red: this picture takes neither the ink nor the accent colour.
             p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {QStringLiteral("acMoveToBg"),
         [](QPainter &p, const QColor &i, const QColor &a) { stack(p, i, a, false, -1); }},
        {QStringLiteral("acMoveBack"),
         [](QPainter &p, const QColor &i, const QColor &a) { stack(p, i, a, false, -1); }},
        {QStringLiteral("acMoveFwd"), [](QPainter &p, const QColor &i, const QColor &a) { stack(p, i, a, true, 1); }},
        {QStringLiteral("acMoveToFg"), [](QPainter &p, const QColor &i, const QColor &a) { stack(p, i, a, true, 1); }},
        {QStringLiteral("acUndo"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(QPen(ink, 2));
             QPainterPath path({19, 18});
             path.cubicTo(19, 8, 10, 6, 6, 11);
             p.drawPath(path);
             arrow(p, {9, 8}, {5, 12});
         }},
        {QStringLiteral("acRedo"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(QPen(ink, 2));
             QPainterPath path({5, 18});
             // The undo picture mirrored about x = 12: each x becomes 24 - x, so 19 turns into 5
             // and 6 into 18. A change to one of the two belongs in the other as well.
             path.cubicTo(5, 8, 14, 6, 18, 11);
             p.drawPath(path);
             arrow(p, {15, 8}, {19, 12});
         }},
        {QStringLiteral("acGroup"),
         [](QPainter &p, const QColor &ink, const QColor &a) {
             p.setBrush(a);
             p.drawRect(QRectF(5.5, 5.5, 7, 7));
             p.drawEllipse(QRectF(11.5, 11.5, 7, 7));
             // Without clearing the brush the dashed frame would be filled with the accent colour
             // and hide both shapes.
             p.setBrush(Qt::NoBrush);
             p.setPen(QPen(ink, 1, Qt::DashLine));
             p.drawRect(QRectF(2.5, 2.5, 19, 19));
         }},
        {QStringLiteral("acUngroup"),
         [](QPainter &p, const QColor &, const QColor &a) {
             p.setBrush(a);
             p.drawRect(QRectF(2.5, 3.5, 8, 8));
             p.drawEllipse(QRectF(13.5, 12.5, 8, 8));
         }},
        {QStringLiteral("acAlign"),
         [](QPainter &p, const QColor &ink, const QColor &a) {
             // The same geometry that alignment() gives for the left side, written out.
             p.setPen(QPen(ink, 2));
             p.drawLine(QPointF(4, 3), QPointF(4, 21));
             p.setPen(QPen(ink, 1));
             p.setBrush(a);
             p.drawRect(QRectF(5.5, 5.5, 14, 5));
             p.drawRect(QRectF(5.5, 13.5, 9, 5));
         }},
        {QStringLiteral("acAlignLft"),
         [](QPainter &p, const QColor &i, const QColor &a) { alignment(p, i, a, false, -1); }},
        {QStringLiteral("acAlignCtr"),
         [](QPainter &p, const QColor &i, const QColor &a) { alignment(p, i, a, false, 0); }},
        {QStringLiteral("acAlignRgt"),
         [](QPainter &p, const QColor &i, const QColor &a) { alignment(p, i, a, false, 1); }},
        {QStringLiteral("acAlignTop"),
         [](QPainter &p, const QColor &i, const QColor &a) { alignment(p, i, a, true, -1); }},
        {QStringLiteral("acAlignMid"),
         [](QPainter &p, const QColor &i, const QColor &a) { alignment(p, i, a, true, 0); }},
        {QStringLiteral("acAlignBtm"),
         [](QPainter &p, const QColor &i, const QColor &a) { alignment(p, i, a, true, 1); }},
        {QStringLiteral("acZoomWidth"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.drawRect(QRectF(3.5, 6.5, 17, 11));
             p.setPen(QPen(ink, 1.6));
             arrow(p, {12, 12}, {5, 12});
             arrow(p, {12, 12}, {19, 12});
         }},
        {QStringLiteral("acZoomPage"),
         [](QPainter &p, const QColor &, const QColor &a) {
             p.setBrush(a);
             p.drawRect(QRectF(4.5, 7.5, 15, 9));
             // The outer frame is drawn after the sheet, so it must not be filled or it would
             // cover it.
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(2.5, 4.5, 19, 15));
         }},
        {QStringLiteral("acZoomPlus"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(QPen(ink, 1.8));
             p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
             // The lens has its centre at (9.5, 9.5) and a radius of 6, so its rim crosses the
             // diagonal near 13.7 and the handle starts just outside it.
             p.drawLine(QPointF(14, 14), QPointF(21, 21));
             p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
             p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
         }},
        {QStringLiteral("clearText"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             p.drawEllipse(QRectF(4, 4, 16, 16));
             p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(9, 9), QPointF(15, 15));
             p.drawLine(QPointF(15, 9), QPointF(9, 15));
         }},
        {QStringLiteral("extendRight"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(QPen(ink, 1.6));
             p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(12, 12), QPointF(7, 17)}));
             p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(17, 12), QPointF(12, 17)}));
         }},
        {QStringLiteral("extendDown"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(QPen(ink, 1.6));
             p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(12, 12), QPointF(17, 7)}));
             p.drawPolyline(QPolygonF({QPointF(7, 12), QPointF(12, 17), QPointF(17, 12)}));
         }},
        {QStringLiteral("acZoomMinus"),
         [](QPainter &p, const QColor &ink, const QColor &) {
             p.setPen(QPen(ink, 1.8));
             p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
             p.drawLine(QPointF(14, 14), QPointF(21, 21));
             p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
         }},
    };
    return table;
}

} // namespace

namespace {

// Draws the picture at whatever size is asked, when it is first asked: most commands'
// pictures are never shown during a session, and the window shows its first frame sooner
// without painting them all.
class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(const Draw &draw, const QColor &ink, const QColor &accent)
        : m_draw(draw), m_ink(ink), m_accent(accent)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is made in device pixels: a 24 by 24 rectangle at a ratio of 1.5 asks for 36
        // by 36, so the lines stay sharp on a scaled screen. A painter without a device counts as
        // ratio 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        // Pixmaps share their data until one is changed, so setting the ratio here leaves the
        // cached copy as it was.
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    // Looks for the picture in the cache by size, mode and state, and draws it on a miss. Once 16
    // entries are held nothing is replaced: further combinations are still drawn correctly, but
    // anew at each request.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty())
            return {};
        const Key key{size.width(), size.height(), int(mode), int(state)};
        if (const auto it = m_cache.find(key); it != m_cache.end())
            return it->second;
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit grid onto the pixmap, so 48 pixels give a factor of 2 and a one-unit
        // pen becomes 2 pixels wide. The two axes scale separately, so a size that is not square
        // stretches the picture.
        p.scale(size.width() / 24.0, size.height() / 24.0);
        p.setPen(QPen(m_ink, 1));
        m_draw(p, m_ink, m_accent);
        // The painter must let go of the pixmap before the style reads it and `pm` is assigned
        // again.
        p.end();
        // The drawing functions know no modes; the disabled and selected looks are derived by the
        // style from the normal picture.
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
        }
        // A handful of sizes per picture are ever asked for.
        if (m_cache.size() < 16)
            m_cache.emplace(key, pm);
        return pm;
    }

    // Any size can be drawn exactly, so the one asked for is granted; the sizes listed below are
    // only samples.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(24, 24), QSize(48, 48)}; }
    // The copy refers to the same drawing function and starts with an empty cache.
    QIconEngine *clone() const override { return new DrawnIconEngine(m_draw, m_ink, m_accent); }
    QString key() const override { return QStringLiteral("VelloraDrawnIcon"); }

private:
    using Key = std::tuple<int, int, int, int>;
    // A reference into the table of drawings(), not a copy: an engine must never be given a
    // temporary function.
    const Draw &m_draw;
    QColor m_ink, m_accent;
    std::map<Key, QPixmap> m_cache;
};

} // namespace

QIcon actionIcon(const QString &actionName, const QColor &ink, const QColor &accent)
{
    const auto it = drawings().find(actionName);
    if (it == drawings().end())
        return {};
    // The icon takes ownership of the engine.
    return QIcon(new DrawnIconEngine(it->second, ink, accent));
}

} // namespace vellora

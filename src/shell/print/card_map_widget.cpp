/*
 * Draws a small plan of the print sheet and lets the user switch its cards on and off. setGrid
 * stores the layout and gives m_enabled one flag per card; painting, clicking and tool tips index
 * both lists together, so their lengths must stay equal. They all take their rectangles from
 * cardRect, which keeps the drawn and the clickable areas in step. Card numbers start at 1 and the
 * lists at 0. A click changes the flag before cardToggled is emitted, whereas a direct
 * setCardEnabled call emits nothing.
 */
#include "shell/print/card_map_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace vellora {

CardMapWidget::CardMapWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintLayoutMap"));
    setAccessibleName(tr("Print Layout"));
    setToolTip(tr("Click to enable or disable printing of individual card"));
    setMinimumSize(110, 150);
    setCursor(Qt::PointingHandCursor);
}

void CardMapWidget::setGrid(const print::SheetGrid &grid, const QString &paper)
{
    m_grid = grid;
    m_paper = paper;
    m_enabled.assign(grid.cards.size(), true);
    update();
}

void CardMapWidget::setCardEnabled(int number, bool enabled)
{
    if (number < 1 || number > int(m_enabled.size()))
        return;
    m_enabled[std::size_t(number - 1)] = enabled;
    update();
}

void CardMapWidget::setTwoSided(bool twoSided)
{
    m_twoSided = twoSided;
    update();
}

// Lengths are divided by this number to get pixels. An A3 sheet of 297 by 420 mm becomes 99 by
// 140, and an A4 sheet of 210 by 297 mm also about 99 by 140, so both fit the minimum size of 110
// by 150.
double CardMapWidget::millimetresPerPixel() const
{
    // The large papers at a third of a millimetre per pixel, the others a little larger.
    return m_paper == QLatin1String("A3") || m_paper == QLatin1String("SRA3") ? 3.0 : 2.12;
}

QRectF CardMapWidget::paperRect() const
{
    const double s = millimetresPerPixel();
    const double w = m_grid.paper.width / s, h = m_grid.paper.height / s;
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

QRect CardMapWidget::cardRect(int number) const
{
    if (number < 1 || number > int(m_grid.cards.size()))
        return {};
    const double s = millimetresPerPixel();
    const QRectF paper = paperRect();
    const DocPoint p = m_grid.cards[std::size_t(number - 1)];
    const double b = m_grid.bleed;
    // The bleed is cut from all four sides: the corner moves in by b and each side loses 2b. A
    // card 91 mm wide with a bleed of 3 is drawn 85 mm wide.
    return QRectF(paper.left() + (p.x + b) / s, paper.top() + (p.y + b) / s, (m_grid.cardWidth - 2 * b) / s,
                  (m_grid.cardHeight - 2 * b) / s)
        .toRect();
}

void CardMapWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_grid.cards.empty())
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::white);
    painter.drawRect(paperRect());
    for (int n = 1; n <= int(m_grid.cards.size()); ++n) {
        painter.setBrush(m_enabled[std::size_t(n - 1)] ? QColor(Qt::blue) : QColor(192, 192, 192));
        painter.setPen(Qt::black);
        // An outlined rectangle is painted one pixel wider and taller than its size, so it is
        // shrunk to stay inside the clickable area.
        const QRect r = cardRect(n).adjusted(0, 0, -1, -1);
        painter.drawRect(r);
        if (m_twoSided && !m_enabled[std::size_t(n - 1)]) {
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomLeft());
        }
    }
}

void CardMapWidget::mousePressEvent(QMouseEvent *event)
{
    for (int n = 1; n <= int(m_grid.cards.size()); ++n)
        if (cardRect(n).contains(event->position().toPoint())) {
            const bool on = !m_enabled[std::size_t(n - 1)];
            setCardEnabled(n, on);
            Q_EMIT cardToggled(n, on);
            return;
        }
    QWidget::mousePressEvent(event);
}

bool CardMapWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int n = 1; n <= int(m_grid.cards.size()); ++n)
            if (cardRect(n).contains(help->pos())) {
                QString text =
                    QStringLiteral("crx%1: ").arg(n) + tr("Click to enable or disable printing of individual card");
                if (m_twoSided && !m_enabled[std::size_t(n - 1)])
                    text += QStringLiteral(" (") + tr("off on the front and the back") + QStringLiteral(")");
                QToolTip::showText(help->globalPos(), text, this);
                return true;
            }
    }
    // Away from the cards the base class shows the general tool tip set in the constructor.
    return QWidget::event(event);
}

} // namespace vellora

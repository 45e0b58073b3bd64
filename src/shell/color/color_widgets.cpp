/*
 * Draws the three hand-painted controls of the colour dialog: a palette grid, a hue and saturation
 * field and a brightness bar. Mouse and keyboard input is turned into a cell index or clamped
 * values, stored, and then announced by a signal. The setters called from outside repaint without
 * a signal, which lets the owner push values back while handling one. Positions and values are
 * converted with integer arithmetic in both directions, once for painting and once for picking.
 */
#include "shell/color/color_widgets.h"

#include "color/color_choice.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vellora {

namespace {

// The distance from one cell's left or top edge to the next one's, so multiplying it by a column
// or row gives the cell's offset.
constexpr int kPitch = PaletteGrid::kCellSize + PaletteGrid::kGap;
constexpr int kBorder = 1;

// Cells hold red in the lowest byte, the reverse of QRgb. The cell 0x00FF8000 gives red 0, green
// 128 and blue 255.
QColor fromCell(std::uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

QColor fromHsv(int h, int s, int v)
{
    const RgbValue rgb = hsvToRgb({h, s, v});
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Goes through QColor to get the bytes in red, green, blue order, then masks off alpha and pads to
// six digits: cell 0x000000FF reads FF0000.
QString cellHex(std::uint32_t bgr)
{
    return QStringLiteral("%1").arg(fromCell(bgr).rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// A step of the arrow keys; with Shift ten of them.
int step(const QKeyEvent *event) { return event->modifiers() & Qt::ShiftModifier ? 10 : 1; }

} // namespace

// ---- PaletteGrid ---------------------------------------------------------------------------------

PaletteGrid::PaletteGrid(QWidget *parent) : QWidget(parent)
{
    // The cells need values before describeCursorCell below reads one of them.
    m_cells.fill(0x00FFFFFF);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    // Tells Qt not to clear the background, so paintEvent has to cover the whole widget, gaps
    // included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    describeCursorCell();
}

QSize PaletteGrid::sizeHint() const
{
    // The last column has no gap after it, hence the subtraction. The one side length serves both
    // directions because the grid has as many rows as columns.
    const int side = kPaletteColumns * kPitch - kGap + 2 * kBorder;
    return {side, side};
}

// The description is renewed because the cell under the keyboard cursor may have a new colour. The
// selection is kept, so a caller that swaps palettes clears it separately.
void PaletteGrid::setCells(const PaletteCells &cells)
{
    m_cells = cells;
    describeCursorCell();
    update();
}

void PaletteGrid::clearSelection()
{
    if (m_selected < 0)
        return;
    m_selected = -1;
    update();
}

// Shared by mouse and keyboard; the -1 that cellAt gives for a miss is dropped here. The state is
// complete before the signal goes out, so a handler can clear the selection again and have that
// stick. Picking the selected cell once more sends the signal again.
void PaletteGrid::pick(int index)
{
    if (index < 0 || index >= kPaletteCells)
        return;
    m_selected = index;
    setCursorCell(index);
    update();
    Q_EMIT cellPicked(index);
}

QRect PaletteGrid::cellRect(int index) const
{
    return {kBorder + index % kPaletteColumns * kPitch, kBorder + index / kPaletteColumns * kPitch, kCellSize,
            kCellSize};
}

// A gap pixel counts as part of the cell to its left or above, so there are no dead spots between
// cells.
int PaletteGrid::cellAt(QPoint pos) const
{
    const int x = pos.x() - kBorder, y = pos.y() - kBorder;
    // Tested before dividing, because integer division rounds toward zero and would place a
    // position just outside the left or top edge in the first column or row.
    if (x < 0 || y < 0)
        return -1;
    const int col = x / kPitch, row = y / kPitch;
    if (col >= kPaletteColumns || row >= kPaletteColumns)
        return -1;
    return row * kPaletteColumns + col;
}

void PaletteGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < kPaletteCells; ++i)
        p.fillRect(cellRect(i), fromCell(m_cells[std::size_t(i)]));
    // The gaps are a pixel wide: the markers frame the cell from outside.
    const auto frame = [&](int index, const QColor &color) {
        // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
        // height. Moving just the top left corner out by one therefore surrounds the cell on all
        // four sides without covering its colour.
        const QRect r = cellRect(index).adjusted(-1, -1, 0, 0);
        p.setPen(color);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    };
    // The keyboard marker is left out where it would coincide with the selection, whose frame is
    // drawn last.
    if (hasFocus() && m_cursor != m_selected)
        frame(m_cursor, palette().color(QPalette::Highlight));
    if (m_selected >= 0)
        frame(m_selected, Qt::black);
}

void PaletteGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pick(cellAt(event->position().toPoint()));
}

void PaletteGrid::keyPressEvent(QKeyEvent *event)
{
    // Row and column are limited separately, so the cursor stops at an edge instead of wrapping
    // into the neighbouring row. Arrow keys move the cursor without picking a colour.
    const int row = m_cursor / kPaletteColumns, col = m_cursor % kPaletteColumns;
    switch (event->key()) {
    case Qt::Key_Left:
        setCursorCell(row * kPaletteColumns + std::max(col - 1, 0));
        break;
    case Qt::Key_Right:
        setCursorCell(row * kPaletteColumns + std::min(col + 1, kPaletteColumns - 1));
        break;
    case Qt::Key_Up:
        setCursorCell(std::max(row - 1, 0) * kPaletteColumns + col);
        break;
    case Qt::Key_Down:
        setCursorCell(std::min(row + 1, kPaletteColumns - 1) * kPaletteColumns + col);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pick(m_cursor);
        break;
    default:
        // The base class ignores the key, which lets it travel on to the dialog, for example
        // Escape to close it.
        QWidget::keyPressEvent(event);
        return;
    }
    // Keeps the handled keys from the parent; otherwise Enter would pick a cell and also press the
    // dialog's default button.
    event->accept();
}

bool PaletteGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = cellAt(help->pos());
        // Each cell shows its own hex value in place of the grid's general tip. Passing the cell's
        // rectangle makes the tip vanish once the mouse leaves that cell.
        if (index >= 0)
            QToolTip::showText(help->globalPos(), cellHex(m_cells[std::size_t(index)]), this, cellRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    // The keyboard marker is painted just while the grid has focus, so a focus change needs a
    // repaint.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::event(event);
}

void PaletteGrid::setCursorCell(int index)
{
    m_cursor = std::clamp(index, 0, kPaletteCells - 1);
    describeCursorCell();
    update();
}

void PaletteGrid::describeCursorCell()
{
    // Screen readers follow the keyboard cell through the description.
    setAccessibleDescription(tr("Row %1, column %2: %3")
                                 .arg(m_cursor / kPaletteColumns + 1)
                                 .arg(m_cursor % kPaletteColumns + 1)
                                 .arg(cellHex(m_cells[std::size_t(m_cursor)])));
}

// ---- HueSaturationField --------------------------------------------------------------------------

HueSaturationField::HueSaturationField(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRect HueSaturationField::area() const { return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder); }

// Sends no signal, unlike choose, so the dialog can call it from its own update without starting
// another.
void HueSaturationField::setValues(int hue, int saturation)
{
    m_hue = std::clamp(hue, 0, 360);
    m_saturation = std::clamp(saturation, 0, 100);
    update();
}

void HueSaturationField::resizeEvent(QResizeEvent *) { m_image = QImage(); }

void HueSaturationField::paintEvent(QPaintEvent *)
{
    const QRect a = area();
    // The gradient depends on the size alone, so it is kept between paints and built again after a
    // resize. Moving the marker costs no pixel work.
    if (m_image.size() != a.size() && !a.isEmpty()) {
        m_image = QImage(a.size(), QImage::Format_RGB32);
        const int w = a.width(), h = a.height();
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            // The top row is saturation 100 and the bottom row 0: with 101 rows, row 25 gives 75.
            // The test for a single row avoids a division by zero, as does the one for the width
            // below.
            const int s = h > 1 ? 100 - y * 100 / (h - 1) : 100;
            for (int x = 0; x < w; ++x)
                line[x] = fromHsv(w > 1 ? x * 360 / (w - 1) : 0, s, 100).rgb();
        }
    }
    QPainter p(this);
    p.setPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawImage(a.topLeft(), m_image);
    // The inverse of chooseAt: with a width of 181 pixels, hue 90 lands 45 pixels from the left
    // edge.
    const int x = a.left() + m_hue * (a.width() - 1) / 360;
    const int y = a.top() + (100 - m_saturation) * (a.height() - 1) / 100;
    p.setRenderHint(QPainter::Antialiasing);
    // A black ring around a white one stays visible on both light and dark colours.
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QPoint(x, y), 5, 5);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QPoint(x, y), 4, 4);
}

void HueSaturationField::chooseAt(QPoint pos)
{
    const QRect a = area();
    // Both divisors below are the size minus one, so a single pixel would divide by zero.
    if (a.width() < 2 || a.height() < 2)
        return;
    // Clamping lets a drag that leaves the field go on along its edge.
    const int x = std::clamp(pos.x() - a.left(), 0, a.width() - 1);
    const int y = std::clamp(pos.y() - a.top(), 0, a.height() - 1);
    // Adding half the divisor rounds to the nearest value. With a width of 101, x = 1 gives (360 +
    // 50) / 100 = 4, where plain division would give 3.
    choose((x * 360 + (a.width() - 1) / 2) / (a.width() - 1),
           100 - (y * 100 + (a.height() - 1) / 2) / (a.height() - 1));
}

void HueSaturationField::choose(int hue, int saturation)
{
    hue = std::clamp(hue, 0, 360);
    saturation = std::clamp(saturation, 0, 100);
    // No change means no signal, so pressing Right at hue 360 or dragging within one value does
    // not trigger an update.
    if (hue == m_hue && saturation == m_saturation)
        return;
    setValues(hue, saturation);
    Q_EMIT valuesChosen(m_hue, m_saturation);
}

void HueSaturationField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        chooseAt(event->position().toPoint());
}

void HueSaturationField::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no single button, so the set of held buttons is tested instead.
    if (event->buttons() & Qt::LeftButton)
        chooseAt(event->position().toPoint());
}

void HueSaturationField::keyPressEvent(QKeyEvent *event)
{
    // The steps may overshoot because choose clamps them: Shift and Right at hue 355 stops at 360
    // and does not wrap to 5.
    switch (event->key()) {
    case Qt::Key_Left:
        choose(m_hue - step(event), m_saturation);
        break;
    case Qt::Key_Right:
        choose(m_hue + step(event), m_saturation);
        break;
    case Qt::Key_Up:
        choose(m_hue, m_saturation + step(event));
        break;
    case Qt::Key_Down:
        choose(m_hue, m_saturation - step(event));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---- BrightnessBar -------------------------------------------------------------------------------

BrightnessBar::BrightnessBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(22);
    setMinimumHeight(100);
}

// The bar leaves room for its pointer: six extra pixels on the right, and three above and below so
// the triangle is not cut off at 100 or 0. At the fixed width of 22 the bar itself is 14 pixels
// wide.
QRect BrightnessBar::area() const { return rect().adjusted(kBorder, kBorder + 3, -kBorder - 6, -kBorder - 3); }

void BrightnessBar::setValues(int hue, int saturation, int brightness)
{
    m_hue = std::clamp(hue, 0, 360);
    m_saturation = std::clamp(saturation, 0, 100);
    m_value = std::clamp(brightness, 0, 100);
    update();
}

void BrightnessBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect a = area();
    // Two stops are enough, since at fixed hue and saturation the RGB values fall in proportion to
    // brightness, down to black.
    QLinearGradient g(a.topLeft(), a.bottomLeft());
    g.setColorAt(0, fromHsv(m_hue, m_saturation, 100));
    g.setColorAt(1, Qt::black);
    p.fillRect(a, g);
    p.setPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid));
    p.drawRect(a.adjusted(-1, -1, 0, 0));
    // A small triangle beside the bar points at the brightness.
    const int y = a.top() + (100 - m_value) * (a.height() - 1) / 100;
    // With the bar's right edge at column 14, the tip is at 16 and the base at 21, the widget's
    // last column.
    const int x = a.right() + 2;
    const QPoint tri[3] = {{x, y}, {x + 5, y - 3}, {x + 5, y + 3}};
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(palette().color(QPalette::WindowText));
    p.drawPolygon(tri, 3);
}

void BrightnessBar::chooseAt(QPoint pos)
{
    const QRect a = area();
    if (a.height() < 2)
        return;
    const int y = std::clamp(pos.y() - a.top(), 0, a.height() - 1);
    // Only the height of the click counts, rounded to the nearest step as in the hue and
    // saturation field.
    choose(100 - (y * 100 + (a.height() - 1) / 2) / (a.height() - 1));
}

void BrightnessBar::choose(int brightness)
{
    brightness = std::clamp(brightness, 0, 100);
    if (brightness == m_value)
        return;
    m_value = brightness;
    update();
    // The signal carries the brightness alone; the receiver combines it with the hue and
    // saturation it holds.
    Q_EMIT brightnessChosen(m_value);
}

void BrightnessBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        chooseAt(event->position().toPoint());
}

void BrightnessBar::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        chooseAt(event->position().toPoint());
}

void BrightnessBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        choose(m_value + step(event));
        break;
    case Qt::Key_Down:
        choose(m_value - step(event));
        break;
    // Home and End follow the picture, not the number: Home goes to the top, the brightest value,
    // and End to black.
    case Qt::Key_Home:
        choose(100);
        break;
    case Qt::Key_End:
        choose(0);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace vellora

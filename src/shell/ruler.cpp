#include "shell/ruler.h"

#include <QPainter>

#include <cmath>

namespace vellora {

Ruler::Ruler(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), m_orientation(orientation)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("RulerTop") : QStringLiteral("RulerLeft"));
    setAccessibleName(orientation == Qt::Horizontal ? tr("Horizontal ruler") : tr("Vertical ruler"));
    setToolTip(tr("Ruler in millimetres"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Ruler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, kThickness) : QSize(kThickness, 100);
}

void Ruler::setScale(double offset, double dpm)
{
    if (!(dpm > 0) || !std::isfinite(dpm) || !std::isfinite(offset))
        return;
    if (offset == m_offset && dpm == m_dpm)
        return;
    m_offset = offset;
    m_dpm = dpm;
    update();
}

void Ruler::setHairLine(int position)
{
    if (position == m_hair)
        return;
    m_hair = position;
    update();
}

void Ruler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::ButtonText));
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    // Ticks every millimetre when they are at least 3 pixels apart, else every 5 or 10.
    double step = 1;
    while (step * m_dpm < 3 && step < 1000)
        step *= step == 1 ? 5 : 2;
    const double labelStep = step * 10;
    const double first = std::floor(m_offset / step) * step;
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    for (double mm = first; (mm - m_offset) * m_dpm < length; mm += step) {
        const int at = int(std::lround((mm - m_offset) * m_dpm));
        const bool major = std::fmod(std::fabs(mm) + 1e-6, labelStep) < 1e-3;
        const bool half = std::fmod(std::fabs(mm) + 1e-6, labelStep / 2) < 1e-3;
        const int tick = major ? kThickness : (half ? kThickness / 2 : kThickness / 4);
        if (horizontal)
            p.drawLine(at, kThickness - tick, at, kThickness);
        else
            p.drawLine(kThickness - tick, at, kThickness, at);
        if (major) {
            const QString label = QString::number(std::lround(mm));
            if (horizontal)
                p.drawText(at + 2, 9, label);
            else {
                p.save();
                p.translate(9, at + 2);
                p.rotate(90);
                p.drawText(0, 0, label);
                p.restore();
            }
        }
    }
    if (m_hair >= 0) {
        p.setPen(Qt::red);
        if (horizontal)
            p.drawLine(m_hair, 0, m_hair, kThickness);
        else
            p.drawLine(0, m_hair, kThickness, m_hair);
    }
}

} // namespace vellora

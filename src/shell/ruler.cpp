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

void Ruler::setUnit(double millimetresPerUnit)
{
    if (!(millimetresPerUnit > 0) || millimetresPerUnit == m_unit)
        return;
    m_unit = millimetresPerUnit;
    setToolTip(m_unit == 1    ? tr("Ruler in millimetres")
               : m_unit == 10 ? tr("Ruler in centimetres")
                              : tr("Ruler in inches"));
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
    // Positions in the ruler's unit: millimetres tick every unit with a number every 10,
    // centimetres every millimetre with a number every centimetre, inches every eighth with a
    // number every inch; ticks closer than 3 pixels are thinned out.
    const double offset = m_offset / m_unit;
    const double dpu = m_dpm * m_unit;
    double step = m_unit == 1 ? 1 : m_unit == 10 ? 0.1 : 0.125;
    double labelStep = m_unit == 1 ? 10 : 1;
    // Decimal units thin out by 5 and 2 in turn, inches by halves.
    const auto grow = [this](double value, bool &five) {
        if (m_unit != 1 && m_unit != 10)
            return value * 2;
        five = !five;
        return value * (five ? 5 : 2);
    };
    bool fiveStep = false;
    while (step * dpu < 3 && step < 1000)
        step = grow(step, fiveStep);
    bool fiveLabel = false;
    while ((labelStep * dpu < 24 || labelStep < step) && labelStep < 100000)
        labelStep = grow(labelStep, fiveLabel);
    const double first = std::floor(offset / step) * step;
    // The numbers are in the window's own font: a size of their own would cost a font engine
    // of its own, a good part of a millisecond when the window first paints.
    const int baseline = QFontMetrics(font()).ascent();
    const double eps = step * 1e-3;
    for (double u = first; (u - offset) * dpu < length; u += step) {
        const int at = int(std::lround((u - offset) * dpu));
        const double inLabel = std::fmod(std::fabs(u) + eps, labelStep);
        const double inHalf = std::fmod(std::fabs(u) + eps, labelStep / 2);
        const bool major = inLabel < 2 * eps;
        const bool half = inHalf < 2 * eps;
        const int tick = major ? kThickness : (half ? kThickness / 2 : kThickness / 4);
        if (horizontal)
            p.drawLine(at, kThickness - tick, at, kThickness);
        else
            p.drawLine(kThickness - tick, at, kThickness, at);
        if (major) {
            const QString label = QString::number(std::lround(u));
            if (horizontal) {
                p.drawText(at + 2, baseline, label);
            } else {
                p.save();
                p.translate(1, at + 2);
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

#pragma once

#include <QWidget>

namespace vellora {

// A ruler beside the document view: ticks and numbers in the display unit,
// following the view's scroll position and zoom, with a hair line where the mouse is.
class Ruler final : public QWidget {
    Q_OBJECT
public:
    explicit Ruler(Qt::Orientation orientation, QWidget *parent = nullptr);

    static constexpr int kThickness = 22;

    // `offset`: the millimetre value at pixel 0; `dpm`: pixels per millimetre.
    void setScale(double offset, double dpm);
    // The unit the ruler counts in, as millimetres per unit (1, 10 or 25.4).
    void setUnit(double millimetresPerUnit);
    // The mouse position along the ruler in pixels (negative: none).
    void setHairLine(int position);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    double m_offset = 0, m_dpm = 1;
    double m_unit = 1;
    int m_hair = -1;
};

} // namespace vellora

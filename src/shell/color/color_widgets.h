#pragma once

#include "color/palette_file.h"

#include <QImage>
#include <QWidget>

namespace vellora {

// The main palette: 17 × 17 cells of 8 × 8 pixels, 1 pixel apart. A click, or Space or
// Enter on the cell the arrow keys moved to, picks a cell.
class PaletteGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellSize = 8;
    static constexpr int kGap = 1;

    explicit PaletteGrid(QWidget *parent = nullptr);

    void setCells(const PaletteCells &cells);
    const PaletteCells &cells() const { return m_cells; }
    // -1: no cell selected.
    int selected() const { return m_selected; }
    void clearSelection();
    // Selects the cell as a pick by the user would, signalling it.
    void pick(int index);
    int cellAt(QPoint pos) const;
    QRect cellRect(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void cellPicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setCursorCell(int index);
    void describeCursorCell();

    PaletteCells m_cells{};
    int m_selected = -1;
    int m_cursor = 0;
};

// Hue from left (0) to right (360) and saturation from bottom (0) to top (100), at full
// brightness.
class HueSaturationField final : public QWidget {
    Q_OBJECT
public:
    explicit HueSaturationField(QWidget *parent = nullptr);
    int hue() const { return m_hue; }
    int saturation() const { return m_saturation; }
    // Shows the values without signalling.
    void setValues(int hue, int saturation);
    QSize sizeHint() const override { return {181, 153}; }

Q_SIGNALS:
    void valuesChosen(int hue, int saturation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void chooseAt(QPoint pos);
    void choose(int hue, int saturation);
    QRect area() const;

    QImage m_image;
    int m_hue = 0;
    int m_saturation = 0;
};

// Brightness from bottom (0) to top (100) of the colour with the field's hue and saturation.
class BrightnessBar final : public QWidget {
    Q_OBJECT
public:
    explicit BrightnessBar(QWidget *parent = nullptr);
    int brightness() const { return m_value; }
    // Shows the values without signalling.
    void setValues(int hue, int saturation, int brightness);
    QSize sizeHint() const override { return {22, 153}; }

Q_SIGNALS:
    void brightnessChosen(int brightness);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void chooseAt(QPoint pos);
    void choose(int brightness);
    QRect area() const;

    int m_hue = 0, m_saturation = 0, m_value = 100;
};

} // namespace vellora

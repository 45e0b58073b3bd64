#pragma once

#include "print/sheet_layout.h"

#include <QWidget>

#include <vector>

namespace vellora {

// The "Print Layout" map: the paper drawn small with one rectangle per card of the front
// grid ("crx1", "crx2", ...), blue when the card is printed, silver when it is switched off.
// Clicking a rectangle toggles it.
class CardMapWidget final : public QWidget {
    Q_OBJECT
public:
    explicit CardMapWidget(QWidget *parent = nullptr);

    // A new grid switches every card on again.
    void setGrid(const print::SheetGrid &grid, const QString &paper);
    [[nodiscard]] const std::vector<bool> &enabled() const { return m_enabled; }
    void setCardEnabled(int number, bool enabled);
    // A card switched off on a card with a back is off on both sheets: the map crosses it.
    void setTwoSided(bool twoSided);
    [[nodiscard]] bool twoSided() const { return m_twoSided; }
    // The rectangle of card n (1-based) in widget pixels; empty when there is none.
    [[nodiscard]] QRect cardRect(int number) const;
    [[nodiscard]] QSize sizeHint() const override { return {130, 150}; }

Q_SIGNALS:
    void cardToggled(int number, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] double millimetresPerPixel() const;
    [[nodiscard]] QRectF paperRect() const;

    print::SheetGrid m_grid;
    QString m_paper;
    std::vector<bool> m_enabled;
    bool m_twoSided = false;
};

} // namespace vellora

#pragma once

#include <QDialog>

#include <array>

class QCheckBox;

namespace vellora {

class Document;
class Shape;

// The colours of one shape as counts per level: grey, red, green and blue, shown as bar
// series that the boxes switch on and off. "Auto-Levels" (effect shapes only) gives the
// shape a brightness and contrast correction while it is checked; OK keeps it.
class HistogramDialog final : public QDialog {
    Q_OBJECT
public:
    enum Series { Grey, Red, Green, Blue };
    using Tables = std::array<std::array<int, 256>, 4>;

    HistogramDialog(Document &document, Shape &shape, QWidget *parent = nullptr);

    const Tables &tables() const { return m_tables; }
    bool isShown(Series series) const;
    // Counts the shape's pixels again (after its look changed).
    void measure();

    void done(int result) override;

private:
    class Chart;
    void setAutoLevels(bool on);
    // Removes the correction Auto-Levels gave.
    void takeBack();

    Document &m_doc;
    Shape &m_shape;
    Tables m_tables{};
    Chart *m_chart = nullptr;
    std::array<QCheckBox *, 4> m_boxes{};
    QCheckBox *m_auto = nullptr;
    bool m_autoApplied = false;
    bool m_recorded = false; // the correction is the newest undo step
};

} // namespace vellora

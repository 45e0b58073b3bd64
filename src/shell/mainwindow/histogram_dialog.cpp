/*
 * Shows how a shape's colour levels are spread and lets the user try an automatic correction on
 * the shape itself. measure() renders the shape to a small bitmap and counts its levels into four
 * tables, which the chart reads afresh at each paint. The checkboxes only choose the series to
 * draw, while the auto-levels box edits the document and measures again. The correction stays only
 * if the dialog is accepted; every other result takes it back.
 */
#include "shell/mainwindow/histogram_dialog.h"

#include "base/rounding.h"
#include "effects/color_effects.h"
#include "gfx/bitmap32.h"
#include "model/document.h"
#include "model/effect_shape.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vellora {

class HistogramDialog::Chart final : public QWidget {
public:
    explicit Chart(HistogramDialog &owner) : QWidget(&owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("Chart1"));
        setAccessibleName(tr("Histogram"));
        setToolTip(tr("How many pixels have each level, from dark (left) to light (right)"));
        setMinimumSize(300, 160);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const Tables &t = m_owner.tables();
        // Starting at 1 keeps the division below defined when nothing is shown or all counts are
        // zero. Only visible series count, so hiding a tall one makes the others grow.
        int top = 1;
        for (int s = 0; s < 4; ++s)
            if (m_owner.isShown(Series(s)))
                top = std::max(top, *std::max_element(t[std::size_t(s)].begin(), t[std::size_t(s)].end()));
        const QColor colours[] = {Qt::black, Qt::red, QColor(0, 255, 0), Qt::blue};
        const double w = width() / 256.0, h = height() - 1;
        // Grey drawn last, so it stays readable over the colours.
        for (int s : {Red, Green, Blue, Grey}) {
            if (!m_owner.isShown(Series(s)))
                continue;
            p.setPen(colours[s]);
            for (int i = 0; i < 256; ++i) {
                // With a peak of 200 and a height of 160, a count of 50 gives a line of 50 / 200 *
                // 159 = 39.75 pixels.
                const double v = double(t[std::size_t(s)][std::size_t(i)]) / top * h;
                p.drawLine(QPointF(i * w + w / 2, h), QPointF(i * w + w / 2, h - v));
            }
        }
    }

private:
    HistogramDialog &m_owner;
};

// The chart is created before the boxes because their signals connect to it, and measuring comes
// last because it schedules a repaint of the chart. The chart asks isShown() for every box, so all
// four must exist before the first paint.
HistogramDialog::HistogramDialog(Document &document, Shape &shape, QWidget *parent)
    : QDialog(parent), m_doc(document), m_shape(shape)
{
    setObjectName(QStringLiteral("fmHistogram"));
    setWindowTitle(tr("Histogram"));
    setAccessibleName(tr("Histogram"));
    auto *layout = new QVBoxLayout(this);
    m_chart = new Chart(*this);
    layout->addWidget(m_chart, 1);
    auto *row = new QHBoxLayout;
    const struct {
        const char *name;
        QString caption, tip;
    } series[] = {{"chkGray", tr("Grayscale"), tr("Show the grey levels")},
                  {"chkRed", tr("Red"), tr("Show the red levels")},
                  {"chkGreen", tr("Green"), tr("Show the green levels")},
                  {"chkBlue", tr("Blue"), tr("Show the blue levels")}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto *box = new QCheckBox(series[i].caption, this);
        box->setObjectName(QString::fromLatin1(series[i].name));
        box->setToolTip(series[i].tip);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, m_chart, qOverload<>(&QWidget::update));
        row->addWidget(box);
        m_boxes[i] = box;
    }
    row->addStretch(1);
    m_auto = new QCheckBox(tr("Auto-Levels"), this);
    m_auto->setObjectName(QStringLiteral("chkAutoLevels"));
    m_auto->setToolTip(tr("Stretch the shape's levels to the full range"));
    m_auto->setEnabled(dynamic_cast<EffectShape *>(&shape) != nullptr);
    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) { setAutoLevels(on); });
    row->addWidget(m_auto);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnsHistogram"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 360);
    measure();
}

bool HistogramDialog::isShown(Series series) const { return m_boxes[std::size_t(series)]->isChecked(); }

void HistogramDialog::measure()
{
    // Cleared first, so a shape that is empty, too large or cannot be rendered gives an empty
    // chart and not the previous counts.
    m_tables = {};
    // About one pixel per millimetre is enough to see how the levels spread.
    const int w = roundEven32Saturated(double(m_shape.docWidth()));
    const int h = roundEven32Saturated(double(m_shape.docHeight()));
    // The product is taken in 64 bits, as two large sides could overflow an int.
    if (w > 0 && h > 0 && std::int64_t(w) * h <= Bitmap32::kMaxPixels) {
        if (const auto bitmap = m_shape.makeBitmap(w, h, 2, dtScreen)) {
            const Color32 *p = bitmap->bits();
            const std::int64_t n = std::int64_t(bitmap->width()) * bitmap->height();
            std::array<std::int64_t, 256> grey{};
            for (std::int64_t i = 0; i < n; ++i) {
                const Color32 c = p[i];
                ++m_tables[Red][redOf(c)];
                ++m_tables[Green][greenOf(c)];
                ++m_tables[Blue][blueOf(c)];
                // The weights 21, 174 and 61 add up to 256. A pixel with red 200, green 100 and
                // blue 50 adds 61 at level 200, 174 at 100 and 21 at 50, so the grey series is a
                // weighted blend of the three channel counts, not a count of each pixel's own
                // brightness. The division below removes the scale and rounds down.
                grey[blueOf(c)] += 21;
                grey[greenOf(c)] += 174;
                grey[redOf(c)] += 61;
            }
            for (std::size_t i = 0; i < 256; ++i)
                m_tables[Grey][i] = int(grey[i] / 256);
        }
    }
    m_chart->update();
}

void HistogramDialog::setAutoLevels(bool on)
{
    auto *shape = dynamic_cast<EffectShape *>(&m_shape);
    if (!shape)
        return;
    if (on && !m_autoApplied) {
        // One undo step, so unchecking gives the shape back its effects exactly.
        const auto &list = m_doc.undoStack().undoList();
        // Remembers the newest undo entry, to tell afterwards whether the correction left a step
        // of its own. Without that check, takeBack() could undo an earlier edit of the user's.
        const void *newest = list.empty() ? nullptr : &list.back();
        m_doc.beginUndo();
        (void)autoLevels(*shape);
        m_doc.endUndo();
        m_recorded = !list.empty() && &list.back() != newest;
        m_autoApplied = true;
    } else if (!on && m_autoApplied) {
        takeBack();
    }
    shape->refresh();
    measure();
}

void HistogramDialog::takeBack()
{
    if (m_recorded) {
        m_doc.undo();
    } else if (auto *shape = dynamic_cast<EffectShape *>(&m_shape)) {
        // Without undo the correction itself goes.
        while (auto *e = shape->findEffect<BrightContrEffect>())
            shape->removeEffect(e);
    }
    // Both flags are cleared, so the box can be ticked again and done() does not take the
    // correction back twice.
    m_autoApplied = m_recorded = false;
    m_shape.refresh();
}

// accept() and reject() both end here, so Cancel and Escape are covered alike. The shape is
// restored before the base class hides the dialog and reports the result.
void HistogramDialog::done(int result)
{
    if (result != QDialog::Accepted && m_autoApplied)
        takeBack();
    QDialog::done(result);
}

} // namespace vellora

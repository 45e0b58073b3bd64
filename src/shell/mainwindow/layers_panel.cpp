/*
 * Lists the shapes of the current page as rows and passes selection, visibility and locks between
 * rows and shapes in both directions. A rebuild makes one row for each shape, with a small picture
 * rendered by the shape itself; a sync only copies the shapes' states into existing rows. A click
 * changes the row's own flags first, then the panel writes the flags of all rows to their shapes
 * and emits changed(). Rows hold references to their shapes, so the panel has to be cleared before
 * the document it shows is destroyed.
 */
#include "shell/mainwindow/layers_panel.h"

#include "gfx/bitmap32.h"
#include "model/document.h"
#include "model/shape.h"
#include "shapes/text/text_base_shape.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {

// The panel's own pictures, drawn here so they follow the palette's text colour.
QIcon drawnIcon(const char *kind, const QColor &ink)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.5));
    const QByteArray k(kind);
    if (k == "eye") {
        p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
        p.setBrush(ink);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    } else if (k == "hidden") {
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
    } else if (k == "lock") {
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half circle
        // that forms the shackle above the body.
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.setBrush(ink);
        p.drawRect(QRectF(3.5, 7.5, 9, 7));
    } else { // dot
        p.setBrush(ink);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    }
    return QIcon(pm);
}

QImage textIcon()
{
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return img;
}

} // namespace

// The row starts as visible, unlocked and unselected; the panel sets the true states afterwards.
// Its callbacks may be left empty, and they are tested before each call.
LayerRow::LayerRow(Shape &shape, const QString &caption, const QImage &icon, QWidget *parent)
    : QWidget(parent), m_shape(shape), m_caption(caption), m_iconSize(icon.size())
{
    setFixedHeight(40);
    setAutoFillBackground(true);
    setAccessibleName(caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Icon"));
    picture->setFixedSize(48, 34);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap::fromImage(icon));
    picture->setStyleSheet(QStringLiteral("background: white; border: 1px solid #c0c0c0"));
    row->addWidget(picture);
    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    m_captionLabel->setToolTip(caption);
    // The label shows document text, possibly shortened, so Languages::retranslate must pass it
    // over.
    m_captionLabel->setProperty("vellora_dynamic", true);
    row->addWidget(m_captionLabel, 1);
    m_eye = new QToolButton(this);
    m_eye->setObjectName(QStringLiteral("VisibleDot"));
    m_eye->setAutoRaise(true);
    m_eye->setToolTip(tr("Show or hide the shape"));
    m_eye->setAccessibleName(tr("Visible"));
    m_lock = new QToolButton(this);
    m_lock->setObjectName(QStringLiteral("LockDot"));
    m_lock->setAutoRaise(true);
    m_lock->setToolTip(tr("Lock or unlock the shape"));
    m_lock->setAccessibleName(tr("Locked"));
    row->addWidget(m_eye);
    row->addWidget(m_lock);
    // The flag is flipped before the callback runs, because the panel reads the new state back
    // from the row.
    connect(m_eye, &QToolButton::clicked, this, [this] {
        setRowVisible(!m_visible);
        if (onEye)
            onEye(*this);
    });
    connect(m_lock, &QToolButton::clicked, this, [this] {
        setRowLocked(!m_locked);
        if (onLock)
            onLock(*this);
    });
    updateLook();
}

void LayerRow::setRowSelected(bool value)
{
    m_selected = value;
    updateLook();
}

void LayerRow::setRowVisible(bool value)
{
    m_visible = value;
    updateLook();
}

void LayerRow::setRowLocked(bool value)
{
    m_locked = value;
    updateLook();
}

// Rebuilds everything that depends on the row's flags, the palette or the width. The icons are
// drawn anew because their ink must contrast with the highlight when the row is selected.
void LayerRow::updateLook()
{
    setBackgroundRole(m_selected ? QPalette::Highlight : QPalette::Button);
    setForegroundRole(m_selected ? QPalette::HighlightedText : QPalette::WindowText);
    m_captionLabel->setForegroundRole(foregroundRole());
    const QColor ink = palette().color(foregroundRole());
    m_eye->setIcon(drawnIcon(m_visible ? "eye" : "hidden", ink));
    m_lock->setIcon(drawnIcon(m_locked ? "lock" : "dot", ink));
    // The caption is shortened to what fits, with "..." after it.
    const QFontMetrics fm(m_captionLabel->font());
    // Before the first layout the label has no useful width, so at least 20 pixels are assumed;
    // resizeEvent() shortens the caption again with the real one.
    const int room = std::max(m_captionLabel->width(), 20);
    QString shown = m_caption;
    if (fm.horizontalAdvance(shown) > room) {
        // One character is dropped at a time until text and dots fit, and at least one character
        // is kept. With 6 pixels for each character and a room of 60, a caption of 20 stops at n =
        // 6: 36 + 18 = 54 is below 60, while n = 7 gives exactly 60 and is still refused.
        int n = int(m_caption.size());
        while (n > 1 && fm.horizontalAdvance(m_caption.left(n) + QStringLiteral("...")) >= room)
            --n;
        shown = m_caption.left(n) + QStringLiteral("...");
    }
    m_captionLabel->setText(shown);
}

void LayerRow::mousePressEvent(QMouseEvent *event)
{
    if (onClicked)
        onClicked(*this, event->modifiers());
    QWidget::mousePressEvent(event);
}

void LayerRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLook();
}

LayersPanel::LayersPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Layers"));
    setAccessibleName(tr("Layers"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QLabel(tr("Shapes of this side, the top one first"), this);
    header->setObjectName(QStringLiteral("ButtonsPanel"));
    header->setFixedHeight(24);
    header->setIndent(6);
    outer->addWidget(header);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    m_list = new QVBoxLayout(holder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(1);
    // The stretch stays last, below the rows inserted at position 0, and so pushes them to the top
    // of the panel.
    m_list->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
}

// The tests run from special to general: the background is known by its name, a text shape shows
// its own text without a number, and the others get a caption for their class with the index
// added, such as "Add Rectangle 2".
QString LayersPanel::captionFor(const Shape &shape, int index)
{
    if (shape.name() == "tlo")
        return tr("Back ground");
    if (const auto *text = dynamic_cast<const TextBaseShape *>(&shape))
        return QString::fromStdU16String(text->text());
    const std::string_view kind = shape.className();
    QString caption;
    if (kind == "TdtpEllipseShape")
        caption = tr("Add Ellipse");
    else if (kind == "TdtpRectangleShape")
        caption = tr("Add Rectangle");
    else if (kind == "TdtpRoundRectShape")
        caption = tr("Add Rounded Rectangle");
    else if (kind == "TdtpTriangleShape")
        caption = tr("Add Triangle");
    else if (kind == "TdtpLineShape")
        caption = tr("Add Line Shape");
    else if (kind == "TdtpStarShape")
        caption = tr("Add Star");
    else if (kind == "TdtpBitmapShape" || kind == "TdtpCropBitmap")
        caption = tr("Add Image");
    else if (kind == "TdtpExposedMetafile")
        caption = tr("Add Metafile");
    else
        caption = tr("Shapes");
    return caption + QLatin1Char(' ') + QString::number(index);
}

// Deleting a row also takes it out of its layout and parent. Without a document, a later click can
// change rows only, since clicked() stops before it reaches the shapes.
void LayersPanel::clear()
{
    for (LayerRow *r : m_rows)
        delete r;
    m_rows.clear();
    m_doc = nullptr;
}

void LayersPanel::rebuild(Document &document)
{
    clear();
    m_doc = &document;
    static const QImage text = textIcon();
    for (int i = 0; i < document.shapeCount(); ++i) {
        Shape &s = *document.shape(i);
        QImage icon = text;
        // Text shapes keep the "T", and so do shapes without a width, which would divide by zero
        // below. A shape of 90 by 50.8 gives 24 * 50.8 / 90 = 13.5, rounded to 14, so with the 4
        // pixels for the border taken off it is drawn at 20 by 10. The lower limit of 5 leaves at
        // least one pixel of height.
        if (!dynamic_cast<const TextBaseShape *>(&s) && s.docWidth() > 0) {
            // 24 pixels wide, border included.
            const int h = std::clamp(int(std::lround(24.0 * s.docHeight() / s.docWidth())), 5, 30);
            try {
                // A QImage made over foreign memory only borrows it, so copy() is needed to keep
                // the pixels after the bitmap is gone.
                if (auto bitmap = s.makeBitmap(24 - 4, h - 4, 2, dtScreen))
                    icon = QImage(reinterpret_cast<const uchar *>(bitmap->bits()), bitmap->width(), bitmap->height(),
                                  bitmap->width() * 4, QImage::Format_ARGB32)
                               .copy();
            } catch (const std::exception &) {
                // A shape that fails to draw gets a grey box of the same height, and the rest of
                // the list is still built.
                icon = QImage(24, h, QImage::Format_ARGB32);
                icon.fill(Qt::lightGray);
            }
        }
        auto *row = new LayerRow(s, captionFor(s, i), icon, this);
        row->setObjectName(QStringLiteral("Layer%1").arg(i));
        row->setRowSelected(s.isSelected());
        row->setRowVisible(s.isVisible());
        row->setRowLocked(!s.allowSelect());
        row->onClicked = [this](LayerRow &r, Qt::KeyboardModifiers m) { clicked(r, m); };
        row->onEye = [this](LayerRow &) { applyVisibility(); };
        row->onLock = [this](LayerRow &) { applyLocks(); };
        // The topmost shape is the first row.
        m_list->insertWidget(0, row);
        // m_rows follows the shapes' order, so row(i) belongs to shape i, while the layout shows
        // them the other way round.
        m_rows.push_back(row);
    }
}

void LayersPanel::syncFromShapes(Document &document)
{
    // Rows are reused when document and count are unchanged. Captions, pictures and the order of
    // rows are left alone then; rebuild() is the way to renew them.
    if (m_doc != &document || int(m_rows.size()) != document.shapeCount()) {
        rebuild(document);
        return;
    }
    for (LayerRow *r : m_rows) {
        r->setRowSelected(r->shape().isSelected());
        r->setRowVisible(r->shape().isVisible());
        r->setRowLocked(!r->shape().allowSelect());
    }
}

void LayersPanel::clicked(LayerRow &row, Qt::KeyboardModifiers modifiers)
{
    // A plain click leaves just this row selected. Shift adds a row to the selection, or takes it
    // out when it was selected.
    const bool shift = modifiers & Qt::ShiftModifier;
    if (shift && row.isRowSelected()) {
        row.setRowSelected(false);
    } else {
        if (!shift)
            for (LayerRow *r : m_rows)
                r->setRowSelected(false);
        row.setRowSelected(true);
    }
    if (!m_doc)
        return;
    for (LayerRow *r : m_rows) {
        Shape &s = r->shape();
        // A locked shape is not selected even when its row is. Shapes that already have the wanted
        // state are not touched.
        const bool want = r->isRowSelected() && s.allowSelect();
        if (s.isSelected() != want)
            s.select(want);
    }
    Q_EMIT changed();
}

void LayersPanel::applyVisibility()
{
    for (LayerRow *r : m_rows)
        r->shape().setVisible(r->isRowVisible());
    if (m_doc)
        m_doc->setModified(true);
    Q_EMIT changed();
}

void LayersPanel::applyLocks()
{
    for (LayerRow *r : m_rows) {
        Shape &s = r->shape();
        const bool locked = r->isRowLocked();
        const bool background = s.name() == "tlo";
        // The shape leaves the selection while selecting is still allowed, so a locked shape does
        // not stay selected.
        if (locked && s.isSelected())
            s.select(false);
        s.setAllowDelete(!locked);
        s.setAllowSelect(!locked);
        // For the background only deleting and selecting follow the lock. Its edit, resize, move
        // and rotate permissions are left as they were, so unlocking it cannot grant them.
        if (!background) {
            s.setAllowEdit(!locked);
            s.setAllowResize(!locked);
            s.setAllowMove(!locked);
            s.setAllowRotate(!locked);
        }
        s.setModified(true);
    }
    if (m_doc)
        m_doc->setModified(true);
    Q_EMIT changed();
}

} // namespace vellora

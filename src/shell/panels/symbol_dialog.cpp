/*
 * Shows the characters of one font in a grid and reports the chosen one by its code through the
 * codeChosen signal. The constructor stores a code in each cell, and currentCode reads it back for
 * the Insert button and for double-clicks. Changing the current cell places an enlarged copy of
 * its character over the grid. Emitting the signal leaves the dialog open, so several characters
 * can be inserted in a row, and OK only closes it.
 */
#include "shell/panels/symbol_dialog.h"

#include "edit/panel_apply.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vellora {

SymbolDialog::SymbolDialog(const QString &fontFamily, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Symbols"));
    setWindowTitle(tr("Insert symbol"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(kSymbolRows, kSymbolColumns, this);
    m_grid->setObjectName(QStringLiteral("sgSymbols"));
    m_grid->setToolTip(tr("Characters of the font; double-click one to insert it"));
    m_grid->setAccessibleName(tr("Characters of the font"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The minimum is lowered first because a style's own minimum section size may exceed these
    // cells. The 17 by 19 pixel cell size is repeated in the grid's fixed size and in showPreview,
    // so change all of them together.
    m_grid->horizontalHeader()->setMinimumSectionSize(17);
    m_grid->horizontalHeader()->setDefaultSectionSize(17);
    m_grid->verticalHeader()->setMinimumSectionSize(19);
    m_grid->verticalHeader()->setDefaultSectionSize(19);
    // An empty family keeps the grid's own font.
    QFont font(fontFamily.isEmpty() ? m_grid->font().family() : fontFamily);
    font.setPixelSize(13);
    m_grid->setFont(font);
    for (int r = 0; r < kSymbolRows; ++r)
        for (int c = 0; c < kSymbolColumns; ++c) {
            const int code = symbolCode(c, r);
            const char16_t ch = symbolCharacter(code);
            // Control characters below 32 get a blank cell, which still carries its code and can
            // be chosen.
            auto *item = new QTableWidgetItem(ch >= 32 ? QString(QChar(ch)) : QString());
            item->setData(Qt::UserRole, code);
            item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r, c, item);
        }
    // Exactly all cells plus the frame on both sides, so nothing needs scrolling and the scroll
    // bars can be off.
    m_grid->setFixedSize(17 * kSymbolColumns + 2 * m_grid->frameWidth(), 19 * kSymbolRows + 2 * m_grid->frameWidth());
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_grid);

    // A child of the viewport, so that its position is measured from the first cell.
    m_preview = new QLabel(m_grid->viewport());
    m_preview->setObjectName(QStringLiteral("pnlPreview"));
    m_preview->setAccessibleName(tr("Enlarged character"));
    m_preview->setToolTip(tr("Double-click to insert the character"));
    m_preview->setFixedSize(85, 85);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel{background:#000080;color:#FFFFFF;}"));
    QFont big(font);
    big.setPixelSize(64);
    big.setBold(true);
    m_preview->setFont(big);
    m_preview->hide();
    // A plain label has no click signals, so eventFilter handles its mouse events.
    m_preview->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    auto *insert = m_insert = new QPushButton(tr("&Insert"), this);
    insert->setObjectName(QStringLiteral("btnInsert"));
    insert->setToolTip(tr("Insert the chosen character into the text"));
    insert->setAccessibleName(tr("Insert the chosen character into the text"));
    insert->setDefault(true);
    auto *ok = m_close = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setToolTip(tr("Close this window"));
    ok->setAccessibleName(tr("Close this window"));
    // Keeps Insert as the Enter button even when the focus is on this one.
    ok->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(insert);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int r, int c) { showPreview(r, c); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { Q_EMIT codeChosen(currentCode()); });
    connect(insert, &QPushButton::clicked, this, [this] { Q_EMIT codeChosen(currentCode()); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void SymbolDialog::setCaptions(const QString &caption, const QString &insert, const QString &close)
{
    setWindowTitle(caption);
    m_insert->setText(insert);
    m_close->setText(close);
}

int SymbolDialog::currentCode() const
{
    const QTableWidgetItem *item = m_grid->currentItem();
    // With no current cell, the code of the top left cell is used.
    return item ? item->data(Qt::UserRole).toInt() : symbolCode(0, 0);
}

void SymbolDialog::showPreview(int row, int column)
{
    // The table reports -1 when no cell is current.
    if (row < 0 || column < 0) {
        m_preview->hide();
        return;
    }
    m_preview->setText(m_grid->item(row, column)->text());
    // Placed at the cell, moved back inside the grid when it would stick out.
    const QSize area = m_grid->viewport()->size();
    // In a viewport 300 pixels wide, column 15 starts at 255 but the preview moves back to 215,
    // its last fitting position. The inner max keeps the upper bound from going below 0, which
    // std::clamp requires.
    const int x = std::clamp(17 * column, 0, std::max(area.width() - m_preview->width(), 0));
    const int y = std::clamp(19 * row, 0, std::max(area.height() - m_preview->height(), 0));
    m_preview->move(x, y);
    m_preview->show();
    m_preview->raise();
}

void SymbolDialog::keyPressEvent(QKeyEvent *event)
{
    // The first Escape only hides the preview; the next one reaches QDialog and closes the window.
    if (event->key() == Qt::Key_Escape && m_preview->isVisible()) {
        m_preview->hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool SymbolDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_preview && event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT codeChosen(currentCode());
        return true;
    }
    // A press hides the preview to uncover the cells beneath; returning true stops the event here.
    if (watched == m_preview && event->type() == QEvent::MouseButtonPress) {
        m_preview->hide();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vellora

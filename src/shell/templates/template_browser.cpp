/*
 * Shows the categories of a template folder beside a grid of thumbnails and returns the path of
 * the card the user picks. prepare sets the mode and root folder, fillCategories lists the
 * folders, and buildThumbnails creates the buttons and loads their pictures; choose wraps this in
 * a modal run and returns m_result. Pictures are loaded in a loop that lets events through, so a
 * second build can start inside the first. The counter m_generation settles this: a build gives up
 * once the number is no longer its own. The lists of thumbnails, captions and entries run in
 * parallel, and one index serves all three.
 */
#include "shell/templates/template_browser.h"

#include "shell/mainwindow/languages.h"
#include "shell/message_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>

namespace vellora {

namespace {

// fromStdString reads the bytes as UTF-8, so the path is expected in that encoding.
QString toQt(const std::filesystem::path &p) { return QString::fromStdString(p.string()); }

} // namespace

// ---- thumbnail ------------------------------------------------------------------------------

ThumbnailButton::ThumbnailButton(const QImage &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    // Takes focus by Tab and by click; without it keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Buttons are created with a null picture and receive the real one here once it has been read.
void ThumbnailButton::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void ThumbnailButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = rect();
    if (!m_picture.isNull()) {
        // A tall card keeps its shape in the wide cell: fitted, centred on the cell's grey.
        const QRect inner = r.adjusted(1, 1, -1, -1);
        // In a 170 by 100 cell the inside is 168 by 98, and a 50 by 90 card becomes 54 by 98,
        // leaving 57 pixels of grey on either side. A picture that fills the inside exactly needs
        // no grey.
        const QSize fitted = m_picture.size().scaled(inner.size(), Qt::KeepAspectRatio);
        if (fitted != inner.size())
            painter.fillRect(inner, palette().mid());
        painter.drawImage(QRect(inner.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), m_picture);
    }
    // Drawn even without a picture, so an unreadable one still leaves a visible frame to click.
    qDrawShadePanel(&painter, r, palette(), false, 1);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

// Counts on release and only inside the button, so pressing and then dragging away cancels the
// click.
void ThumbnailButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// Keys that are not used here go to the base class, which passes them on, so Escape still reaches
// the dialog. Enter is consumed and does not press a default button as well.
void ThumbnailButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        Q_EMIT clicked();
    else
        QWidget::keyPressEvent(event);
}

// ---- browser --------------------------------------------------------------------------------

TemplateBrowser::TemplateBrowser(const AppFolders &folders, QWidget *parent)
    : QDialog(parent), m_appFolders(folders)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Vellora"));
    setAccessibleName(tr("Template browser"));
    setMinimumSize(728, 533);
    resize(860, 600);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    layout->addLayout(row, 1);

    m_folders = new QListWidget(this);
    m_folders->setObjectName(QStringLiteral("lsf"));
    m_folders->setAccessibleName(tr("Categories"));
    m_folders->setToolTip(tr("Choose a category to see its cards"));
    m_folders->setFixedWidth(170);
    m_folders->setProperty("vellora_data", true);
    row->addWidget(m_folders);
    // Every change of row, by mouse, keyboard or selectCategory, rebuilds the grid through this
    // one connection.
    connect(m_folders, &QListWidget::currentRowChanged, this, [this](int) { buildThumbnails(); });

    auto *right = new QVBoxLayout;
    row->addLayout(right, 1);
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("ScrollBox1"));
    m_area->setAccessibleName(tr("Cards of the category"));
    // The grid's size is set by layoutThumbnails from the cells; a resizable widget would have the
    // scroll area override it.
    m_area->setWidgetResizable(false);
    m_area->verticalScrollBar()->setSingleStep(43);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("pnlThumbnails"));
    m_area->setWidget(m_grid);
    // The viewport, not the dialog, receives the resize and wheel events that eventFilter handles.
    m_area->viewport()->installEventFilter(this);
    right->addWidget(m_area, 1);
    // A child of the grid itself, so it scrolls with it, and it is hidden and shown rather than
    // recreated by a rebuild.
    m_empty = new QLabel(tr("This category holds no cards."), m_grid);
    m_empty->setObjectName(QStringLiteral("lblEmpty"));
    m_empty->move(10, 10);
    m_empty->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbThumbnails"));
    m_progress->setAccessibleName(tr("Loading the pictures"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->hide();
    right->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_loadFromFile = new QPushButton(tr("Load from file..."), this);
    m_loadFromFile->setObjectName(QStringLiteral("lsb1"));
    m_loadFromFile->setToolTip(tr("Open a card file from any folder"));
    buttons->addWidget(m_loadFromFile);
    connect(m_loadFromFile, &QPushButton::clicked, this, [this] { loadFromFile(); });
    buttons->addStretch(1);

    auto *large = new QToolButton(this);
    large->setObjectName(QStringLiteral("sbLarge"));
    large->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    large->setToolTip(tr("Large pictures"));
    large->setAccessibleName(tr("Large pictures"));
    m_size = new QSlider(Qt::Horizontal, this);
    m_size->setObjectName(QStringLiteral("str1"));
    // Position 1 stands for large pictures and 2 for small ones, the same numbers as m_sizeStep.
    m_size->setRange(1, 2);
    m_size->setPageStep(1);
    m_size->setFixedWidth(60);
    m_size->setToolTip(tr("Size of the pictures"));
    m_size->setAccessibleName(tr("Size of the pictures"));
    auto *small = new QToolButton(this);
    small->setObjectName(QStringLiteral("sbSmall"));
    small->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    small->setToolTip(tr("Small pictures"));
    small->setAccessibleName(tr("Small pictures"));
    buttons->addWidget(large);
    buttons->addWidget(m_size);
    buttons->addWidget(small);
    // The buttons move the slider instead of setting the size, so the slider's signal is the
    // single way in and its handle agrees with the grid.
    connect(large, &QToolButton::clicked, this, [this] { m_size->setValue(1); });
    connect(small, &QToolButton::clicked, this, [this] { m_size->setValue(2); });
    connect(m_size, &QSlider::valueChanged, this, [this](int z) { setSizeStep(z); });

    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setToolTip(tr("Close without choosing a card"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs modally. The result was cleared in prepare, so closing the browser without a choice returns
// an empty string.
QString TemplateBrowser::choose(BrowserMode mode)
{
    prepare(mode);
    exec();
    return m_result;
}

// Has to run before the browser is shown: setWindowFlags hides a window that is already visible.
// The root must also be known before fillCategories reads the folders below it.
void TemplateBrowser::prepare(BrowserMode mode)
{
    ++m_generation; // a build still running belongs to the last showing
    m_mode = mode;
    m_result.clear();
    const BrowserModeInfo &info = browserModeInfo(mode);
    m_loadFromFile->setVisible(info.loadFromFile);
    if (info.sizeable) {
        setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
        // The same browser object serves several modes, so a maximised state left by a sizeable
        // one is undone here.
        setWindowState(Qt::WindowNoState);
        if (mode == BrowserMode::New)
            resize(std::max(732, minimumWidth()), height());
    }
    // These two modes call for the user's template folder, which is seen to before the root is
    // worked out and listed.
    if (mode == BrowserMode::LoadNew || mode == BrowserMode::Creator)
        (void)ensureUserTemplates(m_appFolders);
    m_root = browserRoot(m_appFolders, mode);
    fillCategories();
}

void TemplateBrowser::fillCategories()
{
    // Clearing and selecting would each raise currentRowChanged and start a build, and the
    // clearing could disturb the selection in between. With the signals held back there is one
    // build, called explicitly at the end.
    const QSignalBlocker block(m_folders);
    m_folders->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    for (const std::string &c : templateCategories(m_root)) {
        auto *item = new QListWidgetItem(folder, QString::fromStdString(c), m_folders);
        item->setToolTip(QString::fromStdString(c));
    }
    // Each group of modes remembers its own category. The number is clamped because folders can
    // disappear: a remembered 7 among five categories selects row 4.
    const int remembered = m_rememberedCategory[std::size_t(browserModeInfo(m_mode).group)];
    if (m_folders->count() > 0)
        m_folders->setCurrentRow(std::clamp(remembered, 0, m_folders->count() - 1));
    m_folders->setFocus();
    buildThumbnails();
}

void TemplateBrowser::selectCategory(int index) { m_folders->setCurrentRow(index); }

ThumbnailButton *TemplateBrowser::thumbnail(int index) const
{
    return index >= 0 && index < int(m_thumbs.size()) ? m_thumbs[std::size_t(index)] : nullptr;
}

QLabel *TemplateBrowser::caption(int index) const
{
    return index >= 0 && index < int(m_captions.size()) ? m_captions[std::size_t(index)] : nullptr;
}

QImage TemplateBrowser::loadPicture(const std::filesystem::path &file) const
{
    // Pictures are read at about the size they are shown: a big photo in a category costs
    // no more than a thumbnail.
    QImageReader reader(toQt(file));
    // Asks for the size without decoding the picture. A 1088 by 680 photo is read as 272 by 170, a
    // 600 by 900 one as 181 by 272. Pictures up to 272 wide, or of unknown size, are read as they
    // are.
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 272)
        reader.setScaledSize(size.scaled(272, 272, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    // A missing or damaged picture is replaced by the general "no image" one. If that cannot be
    // read either, the result is null and the button shows just its frame.
    if (picture.isNull()) {
        QImageReader fallback(toQt(noImagePicture(m_appFolders)));
        picture = fallback.read();
    }
    return picture;
}

void TemplateBrowser::buildThumbnails()
{
    // Taking a new number ends any build that is still loading further up the call stack.
    const int generation = ++m_generation;
    // A thumbnail may be the one whose menu asked for this rebuild: it goes once its event
    // is over.
    for (ThumbnailButton *t : m_thumbs) {
        // Deletion waits for the event loop, so the old widgets are hidden at once to keep them
        // from showing through the new grid.
        t->hide();
        t->deleteLater();
    }
    for (QLabel *l : m_captions) {
        l->hide();
        l->deleteLater();
    }
    m_thumbs.clear();
    m_captions.clear();
    m_entries.clear();
    const int row = m_folders->currentRow();
    // With no category there is nothing to list; the grid shrinks to the height of the note.
    if (row < 0) {
        m_empty->setVisible(true);
        m_grid->resize(m_area->viewport()->width(), 60);
        return;
    }
    m_rememberedCategory[std::size_t(browserModeInfo(m_mode).group)] = row;
    m_category = m_root / m_folders->item(row)->text().toStdString();
    m_entries = listTemplates(m_category, m_mode, noImagePicture(m_appFolders));
    m_empty->setVisible(m_entries.empty());
    const bool deletable = browserModeInfo(m_mode).canDelete;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TemplateEntry &e = m_entries[i];
        const QString name = QString::fromStdString(e.displayName);
        // A child created under a visible parent stays hidden until it is shown, so the button
        // appears together with its picture in the loop below.
        auto *thumb = new ThumbnailButton(QImage(), m_grid);
        thumb->setObjectName(QStringLiteral("at%1").arg(i));
        thumb->setAccessibleName(name);
        thumb->setToolTip(name);
        // The index is captured by value and stays valid because entries and buttons are replaced
        // together in each rebuild.
        connect(thumb, &ThumbnailButton::clicked, this, [this, i] { activate(int(i)); });
        if (deletable) {
            thumb->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(thumb, &QWidget::customContextMenuRequested, this,
                    [this, i, thumb](const QPoint &at) { showMenu(int(i), thumb->mapToGlobal(at)); });
        }
        auto *label = new QLabel(name, m_grid);
        label->setObjectName(QStringLiteral("al%1").arg(i));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFixedWidth(kThumbnailLabelWidth);
        m_thumbs.push_back(thumb);
        m_captions.push_back(label);
    }
    // Places the cells before the pictures are loaded, so the grid has its full height from the
    // start and thumbnails do not move as they appear.
    layoutThumbnails();
    // The pictures arrive one by one while the grid is already usable; choosing another
    // category or closing stops the loading.
    m_progress->setRange(0, int(m_entries.size()));
    m_progress->setValue(0);
    m_progress->setVisible(!m_entries.empty());
    for (std::size_t i = 0; i < m_thumbs.size(); ++i) {
        m_thumbs[i]->setPicture(loadPicture(m_entries[i].thumbnail));
        m_thumbs[i]->show();
        m_captions[i]->setVisible(m_sizeStep == 1);
        m_progress->setValue(int(i) + 1);
        // While the browser is still hidden, as during prepare, the pictures load in one go. Once
        // it is visible, events are let through after each picture, and any handler may run here,
        // including another build.
        if (isVisible())
            QApplication::processEvents();
        // After a nested build m_thumbs and m_entries hold other objects, so the loop must leave
        // without touching them, and the progress bar then belongs to the newer build.
        if (generation != m_generation)
            return;
    }
    m_progress->hide();
}

void TemplateBrowser::layoutThumbnails()
{
    const int width = m_area->viewport()->width();
    const std::vector<ThumbnailCell> cells = thumbnailGrid(int(m_thumbs.size()), width, m_sizeStep);
    // At least 60, so the note of an empty category has room.
    int bottom = 60;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ThumbnailCell &c = cells[i];
        m_thumbs[i]->setGeometry(c.x, c.y, c.width, c.height);
        m_captions[i]->move(c.labelX, c.labelY);
        // Captions belong to the large size, and one waits until its thumbnail has been shown; a
        // relayout in the middle of loading must not reveal it early.
        m_captions[i]->setVisible(m_sizeStep == 1 && !m_thumbs[i]->isHidden());
        // The grid ends 5 pixels below the lowest item. With large pictures a caption at 150 gives
        // 150 + 20 + 5 = 175; with small ones a cell at 200 that is 60 high gives 265.
        bottom = std::max(bottom, (m_sizeStep == 1 ? c.labelY + 20 : c.y + c.height) + 5);
    }
    m_grid->resize(width, bottom);
    m_area->verticalScrollBar()->setValue(0);
}

void TemplateBrowser::setSizeStep(int z)
{
    // Any value other than 2 counts as 1.
    z = z == 2 ? 2 : 1;
    if (m_size->value() != z)
        m_size->setValue(z); // comes back here
    // When the slider had to be moved above, the nested call has already done the layout, and the
    // outer one ends here.
    if (m_sizeStep == z)
        return;
    m_sizeStep = z;
    layoutThumbnails();
}

// The result is stored before accept ends the modal run, because choose reads it right after exec
// returns.
void TemplateBrowser::activate(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    m_result = toQt(browserResult(m_entries[std::size_t(index)], m_mode));
    accept();
}

void TemplateBrowser::showMenu(int index, const QPoint &at)
{
    QMenu menu(this);
    QAction *del = menu.addAction(tr("Delete file"));
    del->setObjectName(QStringLiteral("miDeleteFile"));
    // Dismissing the menu returns null, which differs from the action, so nothing is deleted.
    if (menu.exec(at) == del)
        deleteEntry(index);
}

void TemplateBrowser::deleteEntry(int index, bool confirm)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    // A copy, so the name does not depend on m_entries staying unchanged while the message box
    // runs its own event loop.
    const std::string name = m_entries[std::size_t(index)].displayName;
    const MessageSet &set =
        messageSetFromConstant(m_languages ? m_languages->constant("warning", QString()).toStdString() : "");
    // With confirm false the question is skipped. Otherwise only Yes goes on; No is the default
    // button, so a hasty Enter keeps the card.
    if (confirm && showMessage(this, tr("Delete the card \"%1\" with its picture?").arg(QString::fromStdString(name)),
                               MessageKind::Confirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                               set, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        deleteTemplateFiles(m_category, name);
    } catch (const std::exception &e) {
        (void)showMessage(this, QString::fromUtf8(e.what()), MessageKind::Error, QMessageBox::Ok, set);
    }
    // Runs after a failure too, so the grid shows what is really in the folder.
    buildThumbnails();
}

void TemplateBrowser::loadFromFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Document"), toQt(m_appFolders.templates),
                                                      tr("Vellora (*.vlx)"));
    // With an error code the check reports false for a path it cannot examine, where the plain
    // overload would throw.
    std::error_code ec;
    if (!path.isEmpty() && std::filesystem::is_regular_file(path.toStdString(), ec)) {
        m_result = path;
        accept();
        return;
    }
    // Reached when the user cancels or the path is not a regular file. The folders are read again,
    // as their contents may have changed while the file dialog was open.
    fillCategories();
}

bool TemplateBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport()) {
        // The number of columns depends on the viewport's width. The event still goes on to the
        // base class.
        if (event->type() == QEvent::Resize)
            layoutThumbnails();
        if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            QScrollBar *bar = m_area->verticalScrollBar();
            // One wheel notch is 120 units and scrolls 50 pixels, so 240 moves 100. Turning the
            // wheel up gives positive values, hence the minus.
            bar->setValue(bar->value() - wheel->angleDelta().y() / 120 * 50);
            // Consumes the event; otherwise the scroll area would add its own scrolling to this
            // one.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TemplateBrowser::closeEvent(QCloseEvent *event)
{
    // A build that is letting events through sees the changed number and stops loading pictures
    // for a window that is closing.
    ++m_generation;
    QDialog::closeEvent(event);
}

} // namespace vellora

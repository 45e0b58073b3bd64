/*
 * Shows the records of a contact table in a grid, edits the current one in line edits and fills
 * the linked shapes of the card's page from it. Moves, searches, inserts, deletes and posts change
 * the table first, then reload the grid if its rows may differ, then end in afterMove(), which
 * loads the edits and, while connected, refills the card. The edits are thus the source for the
 * card and must be loaded before it is filled. The m_loading flag keeps the panel's own updates
 * from being taken for the user's. Table errors arrive as exceptions, which guarded() turns into a
 * message box.
 */
#include "shell/contacts/contact_panel.h"

#include "data/vcard.h"
#include "model/document.h"
#include "model/page.h"
#include "model/storage_stream.h"
#include "print/linked_fields.h"
#include "shell/contacts/import_mapping_dialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vellora {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString fromStd(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The name a screen reader gives each field edit (the captions repeat "email") and the hint
// that says what it holds.
struct FieldWords {
    // Key compared with ContactField::field in fieldWords(); it is not shown to the user and must
    // not be translated.
    std::string_view field;
    const char *name;
    const char *hint;
};

// Looks a field up by its exact, case-sensitive key. The result points into a static table, so it
// stays valid; an unknown field gives nullptr, and build() then leaves that edit without
// accessible name and tooltip. The words are only marked for translation here, and build()
// translates them when it uses them.
const FieldWords *fieldWords(std::string_view field)
{
    static const FieldWords words[] = {
        {"COMPANY", QT_TRANSLATE_NOOP("vellora", "Company"), QT_TRANSLATE_NOOP("vellora", "The company's name")},
        {"CITY", QT_TRANSLATE_NOOP("vellora", "City"), QT_TRANSLATE_NOOP("vellora", "The company's city")},
        {"STREET", QT_TRANSLATE_NOOP("vellora", "Street"),
         QT_TRANSLATE_NOOP("vellora", "The company's street address")},
        {"TELEC", QT_TRANSLATE_NOOP("vellora", "Company phone/fax"),
         QT_TRANSLATE_NOOP("vellora", "The company's telephone and fax")},
        {"EMAILC", QT_TRANSLATE_NOOP("vellora", "Company email"),
         QT_TRANSLATE_NOOP("vellora", "The company's e-mail address")},
        {"WWW", QT_TRANSLATE_NOOP("vellora", "www"), QT_TRANSLATE_NOOP("vellora", "The company's web address")},
        {"INFO", QT_TRANSLATE_NOOP("vellora", "Company info"),
         QT_TRANSLATE_NOOP("vellora", "Free text about the company")},
        {"NAME", QT_TRANSLATE_NOOP("vellora", "Name"), QT_TRANSLATE_NOOP("vellora", "The person's name")},
        {"POSI", QT_TRANSLATE_NOOP("vellora", "Position"), QT_TRANSLATE_NOOP("vellora", "The person's position")},
        {"TELEO", QT_TRANSLATE_NOOP("vellora", "phone1"),
         QT_TRANSLATE_NOOP("vellora", "The person's first telephone number")},
        {"TELEM", QT_TRANSLATE_NOOP("vellora", "phone2"),
         QT_TRANSLATE_NOOP("vellora", "The person's second telephone number")},
        {"EMAILO", QT_TRANSLATE_NOOP("vellora", "Personal email"),
         QT_TRANSLATE_NOOP("vellora", "The person's e-mail address")},
        {"INFO1", QT_TRANSLATE_NOOP("vellora", "info 1"), QT_TRANSLATE_NOOP("vellora", "Free text 1")},
        {"INFO2", QT_TRANSLATE_NOOP("vellora", "info2"), QT_TRANSLATE_NOOP("vellora", "Free text 2")},
        {"INFO3", QT_TRANSLATE_NOOP("vellora", "Logo file"),
         QT_TRANSLATE_NOOP("vellora", "The path of the logo picture that linked pictures show")},
    };
    for (const FieldWords &w : words)
        if (w.field == field)
            return &w;
    return nullptr;
}

// These strings are both the entries of the export dialog's filter list and the keys by which
// exportContacts() picks the format. They are not translated, so the comparison holds in every
// language, and a caller that passes a format has to pass one of these exact texts.
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
const QString kVCard3Filter = QStringLiteral("vCard 3.0 (*.vcf)");
const QString kVCard4Filter = QStringLiteral("vCard 4.0 (*.vcf)");

} // namespace

// The grid's one column: the company of every record in view.
class CompanyColumnModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the whole column. A model reset makes the view drop its selection and current row,
    // so loadRecord() has to run afterwards to mark the current record again.
    void setValues(std::vector<std::string> values)
    {
        beginResetModel();
        m_values = std::move(values);
        endResetModel();
    }
    void setValue(int row, std::string value)
    {
        if (row < 0 || row >= int(m_values.size()))
            return;
        m_values[std::size_t(row)] = std::move(value);
        Q_EMIT dataChanged(index(row, 0), index(row, 0));
    }
    void setCaption(const QString &caption)
    {
        m_caption = caption;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
    }
    // A valid parent has no children: the model is a flat table, and only the invisible root has
    // rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_values.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Tooltips get the same text as the cell, so a company name cut off by the narrow column
        // can still be read in full.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return fromStd(m_values.at(std::size_t(index.row())));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
            return m_caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    // One entry for each row of the table's current view, in the same order, so that a grid row
    // can be used as the record index in moveTo().
    std::vector<std::string> m_values;
    QString m_caption;
};

// No table is open yet at this point, so updateEnabled() leaves the search controls, grid,
// navigator and fields disabled until openTable() has succeeded and the panel is connected.
ContactPanel::ContactPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel3"));
    setAccessibleName(tr("Contacts"));
    build();
    updateEnabled();
}

ContactPanel::~ContactPanel()
{
    // A field typed into but never left still reaches the table.
    if (m_table) {
        // An exception that left a destructor would end the program, so a failed save is only
        // reported on stderr. guarded() is no choice here, as it would open a message box on a
        // panel that is being destroyed.
        try {
            m_table->table().post();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "vellora: the contact record could not be saved: %s\n", e.what());
        }
    }
}

// Creates the widgets once, in an order that later code relies on: m_labels and m_edits are filled
// in the order of print::contactFields(), so one index serves all three. The signals are connected
// here too, while m_table is still empty, which is why the handlers test for a table before they
// use it.
void ContactPanel::build()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);

    // Left: connection, search and the record grid, in a narrow column so the fields get
    // the room.
    auto *leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(176);
    auto *left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    m_connect = new QPushButton(tr("Connect"), this);
    m_connect->setObjectName(QStringLiteral("ssc1"));
    m_connect->setToolTip(tr("Fill the linked texts of the card from the current record"));
    m_connect->setAccessibleName(tr("Connect"));
    m_disconnect = new QPushButton(tr("Disconnect"), this);
    m_disconnect->setObjectName(QStringLiteral("ssc2"));
    m_disconnect->setToolTip(tr("Stop filling the card from the contact records"));
    m_disconnect->setAccessibleName(tr("Disconnect"));
    // Both buttons run the same toggle. updateEnabled() shows just one of them at a time, so the
    // visible one always means "switch to the other state".
    for (QPushButton *b : {m_connect, m_disconnect}) {
        b->setFixedWidth(83);
        connect(b, &QPushButton::clicked, this, [this] { toggleConnection(); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    left->addLayout(buttons);

    auto *search = new QHBoxLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("sfiltr"));
    m_mode->addItems({tr("Search"), tr("Filter")});
    m_mode->setAccessibleName(tr("Search mode"));
    m_mode->setToolTip(tr("Search moves to the first record that starts with the text; Filter shows only the "
                          "records whose field is the text"));
    m_searchField = new QComboBox(this);
    m_searchField->setObjectName(QStringLiteral("spole"));
    m_searchField->addItems({tr("Company"), tr("Name")});
    m_searchField->setAccessibleName(tr("Search field"));
    m_searchField->setToolTip(tr("The field the search box looks in"));
    search->addWidget(m_mode);
    search->addWidget(m_searchField);
    left->addLayout(search);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("sEdit1"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search box"));
    m_search->setToolTip(tr("Type a company or a name; an empty box shows every record"));
    left->addWidget(m_search);
    // The three search controls share one handler that reads them all, so changing the mode or the
    // field applies the text already typed. The connections follow addItems(), which moves a combo
    // box from index -1 to 0 and would otherwise set off a search.
    const auto applySearch = [this] {
        setSearch(m_mode->currentIndex(), m_searchField->currentIndex(), m_search->text());
    };
    connect(m_search, &QLineEdit::textChanged, this, applySearch);
    connect(m_mode, &QComboBox::currentIndexChanged, this, applySearch);
    connect(m_searchField, &QComboBox::currentIndexChanged, this, applySearch);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("sDBGrid1"));
    m_grid->setAccessibleName(tr("Contact records"));
    m_grid->setToolTip(tr("The records in view; click one to make it current"));
    m_model = new CompanyColumnModel(m_grid);
    m_model->setCaption(tr("Company"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selection model exists only after setModel(), so this connection must come later. The
    // m_loading test breaks a circle: loadRecord() sets the current row, which would call
    // moveTo(), which calls loadRecord() again through afterMove().
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_loading && current.isValid())
                    moveTo(std::size_t(current.row()));
            });
    left->addWidget(m_grid, 1);
    outer->addWidget(leftColumn);

    // Right: the navigator and the fields.
    auto *right = new QVBoxLayout;
    m_navigator = new QWidget(this);
    m_navigator->setObjectName(QStringLiteral("sDBNavigator1"));
    m_navigator->setAccessibleName(tr("Record navigator"));
    auto *nav = new QHBoxLayout(m_navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    struct NavButton {
        const char *name;
        QString text;
        QString tip;
        std::function<void()> run;
    };
    // The vector lives only until build() returns. That is enough, because connect() stores its
    // own copy of each function and the functions capture nothing but this.
    const std::vector<NavButton> navButtons = {
        {"nbFirst", QStringLiteral("|◀"), tr("First record"), [this] { first(); }},
        {"nbPrior", QStringLiteral("◀"), tr("Prior record"), [this] { prior(); }},
        {"nbNext", QStringLiteral("▶"), tr("Next record"), [this] { next(); }},
        {"nbLast", QStringLiteral("▶|"), tr("Last record"), [this] { last(); }},
        {"nbInsert", QStringLiteral("+"), tr("Insert record"), [this] { insertRecord(); }},
        {"nbDelete", QStringLiteral("−"), tr("Delete record"), [this] { deleteRecord(); }},
        {"nbPost", QStringLiteral("✓"), tr("Post edit"), [this] { postEdits(); }},
        {"nbCancel", QStringLiteral("✕"), tr("Cancel edit"),
         [this] {
             // Drops the pending values in the table first; loadRecord() then puts the stored ones
             // back into the edits. The rows stay as they were, so the grid needs no reload.
             guarded([this] { m_table->table().cancel(); });
             loadRecord();
         }},
        {"nbRefresh", QStringLiteral("⟳"), tr("Refresh data"),
         [this] {
             // A refresh can change which rows exist, hence the full sequence: grid first, so that
             // the row loadRecord() selects is there, then the edits and the card.
             guarded([this] { m_table->table().refresh(); });
             reloadGrid();
             afterMove();
         }},
    };
    for (const NavButton &b : navButtons) {
        auto *button = new QToolButton(m_navigator);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.text);
        button->setToolTip(b.tip);
        button->setAccessibleName(b.tip);
        button->setAutoRaise(false);
        button->setMinimumWidth(26);
        connect(button, &QToolButton::clicked, this, b.run);
        nav->addWidget(button);
        m_navButtons.push_back(button);
    }
    nav->addStretch(1);
    m_note = new QLabel(m_navigator);
    m_note->setObjectName(QStringLiteral("lblContactsNote"));
    m_note->setProperty("vellora_dynamic", true);
    nav->addWidget(m_note);
    right->addWidget(m_navigator);

    m_fieldsArea = new QWidget(this);
    auto *grid = new QGridLayout(m_fieldsArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    const std::vector<print::ContactField> &fields = print::contactFields();
    constexpr int kRowsPerColumn = 5;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const print::ContactField &f = fields[i];
        auto *label = new QLabel(tr(std::string(f.label).c_str()), m_fieldsArea);
        label->setObjectName(QStringLiteral("sLabel%1").arg(i + 1));
        auto *edit = new QLineEdit(m_fieldsArea);
        edit->setObjectName(fromStd(f.editName));
        edit->setMaxLength(data::kContactFieldSize);
        if (const FieldWords *words = fieldWords(f.field)) {
            edit->setAccessibleName(QCoreApplication::translate("vellora", words->name));
            edit->setToolTip(QCoreApplication::translate("vellora", words->hint));
        }
        label->setBuddy(edit);
        // Fields run down a column of five before the next one starts, and each takes two grid
        // columns, the caption and the edit. Field 7 gets row 7 % 5 = 2 and column 7 / 5 * 2 = 2,
        // so its caption is in column 2 and its edit in column 3.
        const int row = int(i) % kRowsPerColumn, col = int(i) / kRowsPerColumn * 2;
        grid->addWidget(label, row, col);
        // loadRecord() uses m_logoButton without a test, so contactFields() must contain
        // kLogoField for the button to be made.
        if (f.field == print::kLogoField) {
            auto *line = new QHBoxLayout;
            line->setSpacing(2);
            line->addWidget(edit, 1);
            m_logoButton = new QToolButton(m_fieldsArea);
            m_logoButton->setObjectName(QStringLiteral("sBitBtn3"));
            m_logoButton->setText(QStringLiteral("…"));
            m_logoButton->setToolTip(tr("Choose the logo picture"));
            m_logoButton->setAccessibleName(tr("Choose the logo picture"));
            connect(m_logoButton, &QToolButton::clicked, this, [this] { chooseLogo(); });
            line->addWidget(m_logoButton);
            grid->addLayout(line, row, col + 1);
        } else {
            grid->addWidget(edit, row, col + 1);
        }
        // textEdited fires for typing but not for setText(), so loading a record does not write
        // its values back to the table. The captured i is the field's index in contactFields().
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &text) { editField(int(i), text); });
        // Qt emits editingFinished on Enter and when the edit loses the focus. postEdits() returns
        // at once if nothing was changed, so merely tabbing through the fields does not save or
        // reload.
        connect(edit, &QLineEdit::editingFinished, this, [this] { postEdits(); });
        m_labels.push_back(label);
        m_edits.push_back(edit);
    }
    // Columns 1, 3 and 5 hold the edits and share the spare width; the caption columns keep the
    // width of their text.
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);
    right->addWidget(m_fieldsArea);
    right->addStretch(1);
    outer->addLayout(right, 1);

    // The frame is in no layout but has the same parent as the edits, so an edit's geometry() can
    // be used for it without mapping coordinates. It lies on top of the edit when shown and
    // therefore has to let mouse events through, or the framed field could not be clicked.
    m_frame = new QFrame(m_fieldsArea);
    m_frame->setObjectName(QStringLiteral("rama1"));
    m_frame->setFrameShape(QFrame::NoFrame);
    m_frame->setStyleSheet(QStringLiteral("#rama1 { border: 2px solid red; background: transparent; }"));
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->hide();
    setMaximumHeight(200);
}

// Runs work and reports a std::exception in a message box. False means that work stopped at the
// point of the exception, so callers use the result to skip the steps that rely on it.
bool ContactPanel::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        QMessageBox::warning(this, tr("Contacts"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Opens the table and shows its first record. On failure the panel stays usable without a table:
// the cause goes into the tooltip of the note beside the navigator instead of a message box, and
// the grid and the edits are emptied. Returns whether a table is open.
bool ContactPanel::openTable(const std::filesystem::path &file)
{
    try {
        std::error_code ec;
        // The error code overload keeps a failure here from throwing; if the folder is really
        // missing, opening the table fails next and gives the message.
        std::filesystem::create_directories(file.parent_path(), ec);
        m_table = std::make_unique<data::ContactTable>(data::ContactTable::open(file));
        m_error.clear();
        m_table->table().first();
    } catch (const std::exception &e) {
        // The exception may come from first(), when m_table is already set. Resetting it keeps the
        // rule that a non-null m_table is one that opened completely.
        m_table.reset();
        m_error = tr("The contact table %1 cannot be opened: %2")
                      .arg(QString::fromStdString(file.string()), QString::fromUtf8(e.what()));
    }
    m_note->setText(m_error.isEmpty() ? QString() : tr("Contacts unavailable"));
    m_note->setToolTip(m_error);
    // These calls run after a failure as well, since each handles a null m_table by showing
    // nothing. The grid comes first because loadRecord() selects a row in it.
    reloadGrid();
    loadRecord();
    updateEnabled();
    return m_table != nullptr;
}

void ContactPanel::updateEnabled()
{
    // Working with records needs both a table and a connection. Disconnect stays enabled even
    // without a table, so the connected state can always be left.
    const bool on = m_connected && m_table;
    m_connect->setVisible(!m_connected);
    m_disconnect->setVisible(m_connected);
    m_connect->setEnabled(m_table != nullptr);
    m_disconnect->setEnabled(true);
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_mode, m_searchField, m_search, m_grid, m_navigator, m_fieldsArea})
        w->setEnabled(on);
}

void ContactPanel::toggleConnection()
{
    if (beforeCardChange)
        beforeCardChange();
    // Without a table the result is false whatever the state was, so the panel cannot become
    // connected; connectedChanged is still emitted, with false.
    m_connected = !m_connected && m_table;
    updateEnabled();
    if (m_connected) {
        // refreshLinkedShapes() calls afterCardChange itself once it has filled the page. The
        // disconnect branch changes no shape and so makes that call on its own.
        refreshLinkedShapes();
    } else {
        hideFieldFrame();
        if (afterCardChange)
            afterCardChange();
    }
    Q_EMIT connectedChanged(m_connected);
}

void ContactPanel::setConnected(bool connected)
{
    if (connected != m_connected)
        toggleConnection();
}

// Finds the line edit for an edit name, or nullptr for a name that no field has. The loop compares
// addresses, not contents, so fieldForEditName() must return a pointer into the vector of
// contactFields(); the position found there is also the position in m_edits.
QLineEdit *ContactPanel::fieldEdit(const QString &editName) const
{
    const print::ContactField *field = print::fieldForEditName(editName.toStdString());
    if (!field)
        return nullptr;
    const std::vector<print::ContactField> &fields = print::contactFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (&fields[i] == field)
            return m_edits[i];
    return nullptr;
}

// Draws the red frame around the named edit, or hides it if the name is unknown. Name and margin
// are kept because resizeEvent() has to place the frame again. With margin 2, an edit at (60, 0)
// of 100 × 20 pixels gets a frame at (58, -2) of 104 × 24.
void ContactPanel::showFieldFrame(const QString &editName, int margin)
{
    QLineEdit *edit = fieldEdit(editName);
    if (!edit) {
        hideFieldFrame();
        return;
    }
    m_frameEdit = editName;
    m_frameMargin = margin;
    const QRect r = edit->geometry().adjusted(-margin, -margin, margin, margin);
    m_frame->setGeometry(r);
    m_frame->raise();
    m_frame->show();
}

void ContactPanel::hideFieldFrame()
{
    m_frameEdit.clear();
    m_frame->hide();
}

// isHidden() tells whether the frame itself was hidden, whereas isVisible() would also be false
// whenever the panel or its window is not on screen.
bool ContactPanel::isFieldFrameShown() const { return !m_frame->isHidden(); }

void ContactPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the frame, so it is computed anew from the edit's geometry. An empty
    // m_frameEdit means that no frame is shown.
    if (!m_frameEdit.isEmpty())
        showFieldFrame(m_frameEdit, m_frameMargin);
}

void ContactPanel::changeEvent(QEvent *event)
{
    // The grid's heading and the search box's hint are not captions the language switch
    // visits.
    if (event->type() == QEvent::LanguageChange && m_model) {
        m_model->setCaption(tr("Company"));
        m_search->setPlaceholderText(tr("Search"));
    }
    QWidget::changeEvent(event);
}

// The captions as now shown, thus in the current language, in the order of contactFields().
// importContacts() hands them to the mapping dialog as the names of the target fields.
QStringList ContactPanel::fieldCaptions() const
{
    QStringList out;
    for (const QLabel *label : m_labels)
        out << label->text();
    return out;
}

// Fills the linked shapes of the current page from the texts in the edits. It does nothing while
// disconnected or without a page. It does not call beforeCardChange; toggleConnection() and
// afterMove() do that first.
void ContactPanel::refreshLinkedShapes()
{
    if (!m_connected || !document)
        return;
    Document *doc = document();
    Page *page = doc ? doc->currentPage() : nullptr;
    if (!page)
        return;
    // An empty optional means that the field is unknown, while a known field left blank gives an
    // empty string; fillLinkedShapes() receives the two as different answers.
    const auto lookup = [this](std::string_view field) -> std::optional<std::string> {
        const print::ContactField *f = print::fieldByName(field);
        QLineEdit *edit = f ? fieldEdit(fromStd(f->editName)) : nullptr;
        if (!edit)
            return std::nullopt;
        return edit->text().toStdString();
    };
    // The card follows the record; those changes are not steps of the user's undo history.
    doc->undoStack().suspend();
    std::vector<print::FilledShape> filled;
    try {
        filled = print::fillLinkedShapes(*page, lookup);
    } catch (const std::exception &e) {
        // The undo stack has to be resumed on this path too, or the user's later steps would go
        // unrecorded.
        doc->undoStack().resume();
        Q_EMIT statusMessage(QString::fromUtf8(e.what()));
        return;
    }
    doc->undoStack().resume();
    // If the focused shape was filled from a field, the frame marks that field's edit. If not, the
    // frame is hidden only when nothing is selected; with a selection it stays as it was.
    const Shape *focus = doc->focusShape();
    bool framed = false;
    for (const print::FilledShape &f : filled)
        if (f.shape == focus && f.field) {
            showFieldFrame(fromStd(f.field->editName));
            framed = true;
        }
    if (!framed && doc->selectionCount() == 0)
        hideFieldFrame();
    if (afterCardChange)
        afterCardChange();
}

// Copies the current record into the edits and marks its row in the grid. The grid must already
// hold the rows of the current view, so reloadGrid() comes first wherever rows may have been
// added, removed or renamed. Without a table or a current record the edits become empty and
// read-only.
void ContactPanel::loadRecord()
{
    m_loading = true;
    const std::vector<print::ContactField> &fields = print::contactFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::optional<std::string> value = m_table ? m_table->currentValue(fields[i].field) : std::nullopt;
        m_edits[i]->setText(fromStd(value.value_or(std::string())));
        // setText() leaves the cursor at the end, which would show only the tail of a long value;
        // position 0 shows its start.
        m_edits[i]->setCursorPosition(0);
    }
    if (m_table && !m_table->table().eof()) {
        // recNo() counts from 0, like the grid rows: the first record selects row 0.
        const QModelIndex index = m_model->index(int(m_table->table().recNo()), 0);
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_grid->scrollTo(index);
    } else {
        m_grid->selectionModel()->clear();
    }
    const bool hasRecord = m_table && !m_table->table().eof();
    for (QLineEdit *edit : m_edits)
        edit->setReadOnly(!hasRecord);
    m_logoButton->setEnabled(hasRecord);
    m_loading = false;
}

// Only refills the company column. The edits and the selected row are not touched, so callers go
// on with loadRecord() or afterMove().
void ContactPanel::reloadGrid()
{
    m_loading = true;
    m_model->setValues(m_table ? m_table->columnValues("COMPANY") : std::vector<std::string>{});
    m_loading = false;
}

// Last step of nearly every record action. The edits are loaded before the card is filled because
// refreshLinkedShapes() reads the edits, and beforeCardChange has to run while the page still
// shows the old record.
void ContactPanel::afterMove()
{
    loadRecord();
    if (m_connected) {
        if (beforeCardChange)
            beforeCardChange();
        refreshLinkedShapes();
    }
    Q_EMIT recordChanged();
}

// Makes the record at a zero-based position in the view current. If the table refuses the move,
// the edits and the card stay as they are. The set of rows does not change, so the grid is not
// reloaded.
void ContactPanel::moveTo(std::size_t index)
{
    if (!m_table)
        return;
    if (!guarded([&] { m_table->table().moveTo(index); }))
        return;
    afterMove();
}

void ContactPanel::first() { moveTo(0); }

void ContactPanel::prior()
{
    if (m_table && m_table->table().recNo() > 0)
        moveTo(m_table->table().recNo() - 1);
}

void ContactPanel::next()
{
    // Adding 1 on the left avoids recordCount() - 1, which has no valid meaning for an empty view.
    // With 3 records the step from 1 to 2 is made and the one from 2 is not.
    if (m_table && m_table->table().recNo() + 1 < m_table->table().recordCount())
        moveTo(m_table->table().recNo() + 1);
}

void ContactPanel::last()
{
    // The test for an empty view keeps recordCount() - 1 from being taken of 0. With 3 records
    // this moves to index 2.
    if (m_table && !m_table->table().isEmpty())
        moveTo(m_table->table().recordCount() - 1);
}

void ContactPanel::insertRecord()
{
    if (!m_table)
        return;
    // A new record is visible whatever the filter was.
    m_search->blockSignals(true);
    // With signals blocked, clearing the box does not start a search of its own; the filter is
    // removed explicitly below, together with the insert.
    m_search->clear();
    m_search->blockSignals(false);
    if (!guarded([this] {
            m_table->table().clearFilter();
            m_table->appendBlank();
        }))
        return;
    reloadGrid();
    afterMove();
    m_edits.front()->setFocus();
}

// Deletes the current record once confirmed. A caller can pass ask to answer in place of the
// message box, whose preselected button is No. After the delete the view may be empty, which
// loadRecord() handles.
void ContactPanel::deleteRecord(const std::function<bool()> &ask)
{
    if (!m_table || m_table->table().eof())
        return;
    const bool yes =
        ask ? ask()
            : QMessageBox::question(this, tr("Warning"), tr("Delete this record?"), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    if (!yes)
        return;
    if (!guarded([this] { m_table->table().deleteRecord(); }))
        return;
    reloadGrid();
    afterMove();
}

// Runs on every change of the search text, mode or field. Mode 0 searches and any other mode
// filters; field 0 is the company and any other the name. Finding nothing is no error, so the
// result of search() is dropped and the panel shows whatever record the table then has as current.
void ContactPanel::setSearch(int mode, int field, const QString &text)
{
    if (!m_table)
        return;
    const auto which = field != 0 ? data::ContactTable::SearchField::Name : data::ContactTable::SearchField::Company;
    const std::string wanted = text.toStdString();
    const bool ok = guarded([&] {
        if (mode == 0) {
            (void)m_table->search(which, wanted);
        } else {
            m_table->filter(which, wanted);
        }
    });
    if (!ok)
        return;
    reloadGrid();
    afterMove();
}

void ContactPanel::editField(int index, const QString &text)
{
    if (!m_table || m_loading)
        return;
    const std::string field(print::contactFields()[std::size_t(index)].field);
    // The first keystroke takes the table out of Browse, and later ones only set the value. Grid
    // and card do not follow the typing; they are updated when postEdits() saves the record.
    guarded([&] {
        data::Table &t = m_table->table();
        if (t.state() == data::Table::State::Browse)
            t.edit();
        t.setValue(field, text.toStdString());
    });
}

// Saves the pending edit, if there is one, and keeps the same record current. If the table rejects
// the values, the edit is cancelled and the stored record is loaded again, so what was typed is
// lost.
void ContactPanel::postEdits()
{
    if (!m_table || m_table->table().state() == data::Table::State::Browse)
        return;
    data::Table &t = m_table->table();
    // The row id is taken before the post because the record's position may change or vanish with
    // it, for instance when a filter on the company is active and the company was edited.
    const std::int64_t row = t.rowId();
    if (!guarded([&] { t.post(); })) {
        guarded([&] { t.cancel(); });
        loadRecord();
        return;
    }
    // The record may have left the filtered view; the grid shows what the view holds now.
    reloadGrid();
    if (!t.locateRow(row))
        t.first();
    afterMove();
}

void ContactPanel::chooseLogo()
{
    if (!m_table || m_table->table().eof())
        return;
    // Takes the last edit to be the logo's, so kLogoField has to stay the last entry of
    // contactFields().
    const QString current = m_edits.back()->text();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open picture"), current.isEmpty() ? QString() : QFileInfo(current).path(),
        tr("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.jp2 *.hck);;All files (*)"));
    if (path.isEmpty())
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!guarded([&] {
            data::Table &t = m_table->table();
            t.edit();
            t.setValue(std::string(print::kLogoField), full.toStdString());
            t.post();
        }))
        return;
    // The logo path is not shown in the grid, so its rows need no reload.
    afterMove();
}

bool ContactPanel::importRecords(const std::vector<data::ContactRecord> &records)
{
    if (!m_table)
        return false;
    QProgressDialog progress(tr("Importing contacts..."), tr("Cancel"), 0, int(records.size()), this);
    progress.setObjectName(QStringLiteral("dlgImportProgress"));
    progress.setWindowTitle(tr("Import contacts"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    bool done = false;
    try {
        // The table calls back with the number of records done so far, and returning false asks it
        // to stop. processEvents() lets a click on Cancel arrive while the import keeps this
        // thread busy. A stop comes back as ImportCancelled, which is caught apart from real
        // errors because it needs no warning.
        m_table->importRecords(records, [&progress](std::size_t count, std::size_t) {
            progress.setValue(int(count));
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        done = true;
        Q_EMIT statusMessage(tr("%1 contacts imported").arg(records.size()));
    } catch (const data::ImportCancelled &) {
        Q_EMIT statusMessage(tr("Import cancelled; the contact table is unchanged"));
    } catch (const std::exception &e) {
        progress.close();
        QMessageBox::warning(this, tr("Import contacts"),
                             tr("Nothing was imported: %1").arg(QString::fromUtf8(e.what())));
    }
    progress.close();
    // Runs after success, cancel and failure alike, so the panel shows what the table really
    // holds. Only a successful import with records moves to the last row of the view.
    reloadGrid();
    if (done && !records.empty())
        guarded([this] { m_table->table().moveTo(m_table->table().recordCount() - 1); });
    afterMove();
    return done;
}

// An empty path opens a file dialog. Files ending in .vcf or .vcard, in upper or lower case, are
// read as vCards; others, .txt included, are read as CSV and go through the mapping dialog, where
// cancelling ends the import before a record is written.
void ContactPanel::importContacts(const QString &chosen)
{
    if (!m_table)
        return;
    QString path = chosen;
    if (path.isEmpty())
        path = QFileDialog::getOpenFileName(this, tr("Import contacts"), QString(),
                                            tr("Contact files (*.csv *.vcf *.txt);;CSV (*.csv *.txt);;vCard (*.vcf);;"
                                               "All files (*)"));
    if (path.isEmpty())
        return;
    std::vector<data::ContactRecord> records;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (path.endsWith(QStringLiteral(".vcf"), Qt::CaseInsensitive) ||
            path.endsWith(QStringLiteral(".vcard"), Qt::CaseInsensitive)) {
            records = data::readVCards(path.toStdString());
        } else {
            const data::ContactCsv csv = data::readContactCsv(path.toStdString());
            // Override cursors form a stack, so each set needs one restore on each way out. The
            // wait cursor is taken off while the mapping dialog waits for the user and put back
            // for the conversion.
            QApplication::restoreOverrideCursor();
            ImportMappingDialog mapping(csv, fieldCaptions(), this);
            if (mapping.exec() != QDialog::Accepted)
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            records = data::contactsFromCsv(csv, mapping.mapping());
        }
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        QMessageBox::warning(this, tr("Import contacts"),
                             tr("Nothing was imported: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    QApplication::restoreOverrideCursor();
    (void)importRecords(records);
}

// An empty path opens the save dialog. The filter decides the format, not the file's ending: a
// text other than the two vCard filters, an empty one included, gives CSV.
void ContactPanel::exportContacts(const QString &chosen, const QString &format)
{
    if (!m_table)
        return;
    QString path = chosen;
    QString filter = format.isEmpty() ? kCsvFilter : format;
    if (path.isEmpty()) {
        QFileDialog dialog(this, tr("Export contacts"));
        dialog.setObjectName(QStringLiteral("dlgExportContacts"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({kCsvFilter, kVCard3Filter, kVCard4Filter});
        dialog.selectNameFilter(kCsvFilter);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // Keeps the ending that Qt adds to a name typed without one in step with the chosen
        // format.
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &f) {
            dialog.setDefaultSuffix(f == kCsvFilter ? QStringLiteral("csv") : QStringLiteral("vcf"));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().constFirst();
        filter = dialog.selectedNameFilter();
    }
    if (!guarded([&] {
            // Saves an unfinished edit first, so that the exported records include what was just
            // typed.
            m_table->table().post();
            const std::vector<data::ContactRecord> records = m_table->records();
            const std::string text = filter == kVCard3Filter   ? data::vCardsToText(records, data::VCardVersion::V3)
                                     : filter == kVCard4Filter ? data::vCardsToText(records, data::VCardVersion::V4)
                                                               : data::contactsToCsv(records);
            // The text is complete before the writer is created, so an error while reading or
            // converting the records does not touch the target file.
            AtomicFileWriter file(path.toStdString());
            file.write(text.data(), text.size());
            file.commit();
            Q_EMIT statusMessage(tr("%1 contacts exported to %2").arg(records.size()).arg(QFileInfo(path).fileName()));
        }))
        return;
}

} // namespace vellora

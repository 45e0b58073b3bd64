/*
 * Lets the user pair each column of a parsed CSV file with a contact field before the import. The
 * constructor builds one table row per column, holding sample values and a combo box whose item
 * data is a field index, preselected from the guess. The combo boxes are the only store of the
 * choice: mapping() reads them back and updateSummary() counts them. m_lists is filled in column
 * order, so entry c of the result belongs to column c of the file.
 */
#include "shell/contacts/import_mapping_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vellora {

namespace {

// Sample values shown for each column.
constexpr std::size_t kSampleRows = 3;

QString fromStd(const std::string &s) { return QString::fromStdString(s); }

QString encodingName(data::TextEncoding e)
{
    switch (e) {
    case data::TextEncoding::Utf8Bom:
        return QObject::tr("UTF-8 with byte-order mark");
    case data::TextEncoding::Windows1252:
        return QObject::tr("Windows-1252");
    case data::TextEncoding::Utf8:
        break;
    }
    // Utf8 breaks out to here, and so would a value outside the enumerators, so the function
    // returns a name on every path.
    return QObject::tr("UTF-8");
}

} // namespace

// Copies just the row count out of csv for the summary line. No reference to csv is kept, so it
// may go away once the constructor returns.
ImportMappingDialog::ImportMappingDialog(const data::ContactCsv &csv, const QStringList &captions, QWidget *parent)
    : QDialog(parent), m_rows(csv.rows.size())
{
    setObjectName(QStringLiteral("dlgImportMapping"));
    setWindowTitle(tr("Import contacts"));
    setAccessibleName(tr("Import contacts"));
    resize(640, 420);
    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Choose the contact field each column of %1 fills. Columns set to \"(none)\" are "
                                "left out.")
                                 .arg(fromStd(csv.source)),
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    m_table = new QTableWidget(int(csv.header.size()), 3, this);
    m_table->setObjectName(QStringLiteral("tblMapping"));
    m_table->setAccessibleName(tr("Columns of the file"));
    m_table->setToolTip(tr("Each column of the file with its first values and the field it goes to"));
    m_table->setHorizontalHeaderLabels({tr("Column"), tr("First values"), tr("Field")});
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);

    // The loop indexes guess and each row's fields by column without a check, so both must be at
    // least as long as the header.
    const std::vector<int> guess = data::guessContactMapping(csv.header);
    const std::vector<std::string> &shown = data::contactShownFields();
    for (std::size_t c = 0; c < csv.header.size(); ++c) {
        auto *name = new QTableWidgetItem(fromStd(csv.header[c]));
        m_table->setItem(int(c), 0, name);
        QStringList samples;
        // Walks down the rows until three non-empty values are found, so blank cells use up no
        // sample: "", "A", "", "B", "C", "D" shows A | B | C. simplified() folds line breaks and
        // runs of spaces, which keeps a sample on one line.
        for (std::size_t r = 0; r < csv.rows.size() && std::size_t(samples.size()) < kSampleRows; ++r)
            if (!csv.rows[r].fields[c].empty())
                samples << fromStd(std::string(data::unguardCsvCell(csv.rows[r].fields[c]))).simplified();
        m_table->setItem(int(c), 1, new QTableWidgetItem(samples.join(QStringLiteral(" | "))));

        auto *list = new QComboBox(m_table);
        list->setObjectName(QStringLiteral("cbbField%1").arg(c));
        list->setAccessibleName(tr("Field for column %1").arg(fromStd(csv.header[c])));
        list->setToolTip(tr("The contact field this column fills"));
        // Must stay item 0, because the fallback for an unknown field selects index 0.
        list->addItem(tr("(none)"), -1);
        for (std::size_t f = 0; f < shown.size(); ++f) {
            // Where captions is shorter than the shown fields, the field's own name stands in. The
            // item data is the index from contactFieldIndex(), not the position f in this list.
            const QString caption = f < std::size_t(captions.size()) ? captions[int(f)] : fromStd(shown[f]);
            list->addItem(QStringLiteral("%1 (%2)").arg(caption, fromStd(shown[f])), data::contactFieldIndex(shown[f]));
        }
        // findData() returns -1 for a guess that is not in the list, and max() turns that into
        // item 0, "(none)".
        list->setCurrentIndex(std::max(0, list->findData(guess[c])));
        // Connected only after the preselection, since updateSummary() writes to m_summary, which
        // is still null here.
        connect(list, &QComboBox::currentIndexChanged, this, [this] { updateSummary(); });
        m_table->setCellWidget(int(c), 2, list);
        m_lists.push_back(list);
    }
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(2);
    column->addWidget(m_table, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    column->addWidget(m_summary);
    auto *encoding = new QLabel(tr("Text encoding: %1").arg(encodingName(csv.encoding)), this);
    column->addWidget(encoding);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Import"));
    buttons->button(QDialogButtonBox::Ok)->setToolTip(tr("Add the records of the file to the contact table"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    updateSummary();
}

std::vector<int> ImportMappingDialog::mapping() const
{
    std::vector<int> out;
    for (const QComboBox *list : m_lists)
        out.push_back(list->currentData().toInt());
    return out;
}

void ImportMappingDialog::setColumnField(int column, int fieldIndex)
{
    // at() throws std::out_of_range for a bad column; a negative one becomes a huge index and
    // throws too.
    QComboBox *list = m_lists.at(std::size_t(column));
    // A field that is not in the list ends up as "(none)". A real change of index emits
    // currentIndexChanged and so refreshes the summary.
    list->setCurrentIndex(std::max(0, list->findData(fieldIndex)));
}

QComboBox *ImportMappingDialog::fieldList(int column) const { return m_lists.at(std::size_t(column)); }

void ImportMappingDialog::updateSummary()
{
    int used = 0;
    // Adds 1 for each column with a field, so item data of 4, -1 and 4 gives 2: two columns on one
    // field both count.
    for (const QComboBox *list : m_lists)
        used += list->currentData().toInt() >= 0;
    m_summary->setText(tr("%1 records; %2 of %3 columns are imported").arg(m_rows).arg(used).arg(m_lists.size()));
    if (auto *box = findChild<QDialogButtonBox *>())
        box->button(QDialogButtonBox::Ok)->setEnabled(used > 0);
}

} // namespace vellora

#pragma once

#include "data/contacts.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QTableWidget;

namespace vellora {

// The mapping step of a CSV import: each column of the file, a sample of its values, and
// the contact field it fills (or none). The guess from the column names comes first.
class ImportMappingDialog final : public QDialog {
    Q_OBJECT
public:
    // `captions` are the shown fields' captions in the order of data::contactShownFields().
    ImportMappingDialog(const data::ContactCsv &csv, const QStringList &captions, QWidget *parent = nullptr);

    // For each column, the index in data::contactTableFields() it fills, -1 for none.
    [[nodiscard]] std::vector<int> mapping() const;
    // Gives a column to a field (-1: none), as choosing in its list does.
    void setColumnField(int column, int fieldIndex);
    [[nodiscard]] QComboBox *fieldList(int column) const;

private:
    void updateSummary();

    std::vector<QComboBox *> m_lists;
    QTableWidget *m_table = nullptr;
    QLabel *m_summary = nullptr;
    std::size_t m_rows = 0;
};

} // namespace vellora

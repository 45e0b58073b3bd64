/*
 * Fills the profile lists and reads the chosen path back from the item data, so the visible
 * description never has to be unique. It also converts file filters to Qt's form.
 */
#include "shell/export/profile_combo.h"

#include <QComboBox>
#include <QStringList>

namespace vellora {

void fillProfileCombo(QComboBox *list, const std::vector<ProfileEntry> &installed)
{
    const std::vector<ProfileEntry> entries = profileListFor(installed, list->objectName().toStdString());
    // Profile names are data, not captions: a language switch leaves them alone.
    list->setProperty("vellora_data", true);
    list->clear();
    for (const ProfileEntry &e : entries) {
        list->addItem(QString::fromStdString(e.description), QString::fromStdString(e.path));
        list->setItemData(list->count() - 1, QString::fromStdString(e.path), Qt::ToolTipRole);
    }
    // The index refers to entries, so the items must be added in the same order.
    list->setCurrentIndex(preferredProfileIndex(entries));
}

QString selectedProfileFile(const QComboBox *list)
{
    const int index = list->currentIndex();
    return index < 0 ? QString() : list->itemData(index).toString();
}

QString dialogFilter(const std::string &pipeFilter)
{
    const QStringList parts = QString::fromStdString(pipeFilter).split(QLatin1Char('|'));
    QStringList items;
    // Takes description and pattern in pairs and keeps only the description: "A (*.a;*.b)|*.a;*.b"
    // gives "A (*.a *.b)". An unpaired last part is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        items << QString(parts[i]).replace(QLatin1Char(';'), QLatin1Char(' ')); // Qt parts patterns by blanks
    return items.join(QStringLiteral(";;"));
}

} // namespace vellora

/*
 * Keeps a numbered block of recent files at the end of a menu it is given. Adding a path stores it
 * in the list and then builds the whole block anew, so the menu follows the list; choosing an item
 * hands its path to onOpen.
 */
#include "shell/mainwindow/recent_files_menu.h"

#include <QFileInfo>
#include <QMenu>

namespace vellora {

RecentFilesMenu::RecentFilesMenu(QMenu *menu, const std::filesystem::path &iniFile, QObject *parent)
    : QObject(parent), m_menu(menu), m_files(iniFile, iniFile.parent_path(), 10)
{
    setObjectName(QStringLiteral("HistoryFiles"));
}

void RecentFilesMenu::load() { rebuild(); }

void RecentFilesMenu::add(const QString &path)
{
    try {
        m_files.add(path.toStdString());
    } catch (const std::exception &) {
        // A list that cannot be written costs nothing but the list.
    }
    rebuild();
}

QStringList RecentFilesMenu::paths() const
{
    QStringList out;
    for (const std::string &p : m_files.paths())
        out << QString::fromStdString(p);
    return out;
}

void RecentFilesMenu::rebuild()
{
    for (QAction *a : m_items) {
        m_menu->removeAction(a);
        // Deleted later, not at once, because opening a file from one of these items can lead back
        // here while that item is still sending its signal.
        a->deleteLater();
    }
    m_items.clear();
    std::vector<std::string> list;
    try {
        list = m_files.compact();
    } catch (const std::exception &) {
        // If compacting fails, the list is shown as it stands.
        list = m_files.paths();
    }
    if (list.empty())
        return;
    m_items.push_back(m_menu->addSeparator());
    int n = 0;
    for (const std::string &p : list) {
        const QString path = QString::fromStdString(p);
        QAction *item = m_menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QFileInfo(path).fileName()));
        item->setObjectName(QStringLiteral("HistoryItem%1").arg(n));
        item->setToolTip(path);
        item->setStatusTip(path);
        connect(item, &QAction::triggered, this, [this, path] {
            if (onOpen)
                onOpen(path);
        });
        m_items.push_back(item);
    }
}

} // namespace vellora

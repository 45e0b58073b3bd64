#pragma once

#include "config/recent_files.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace vellora {

// The recent files as numbered items at the end of the File menu.
class RecentFilesMenu final : public QObject {
    Q_OBJECT
public:
    RecentFilesMenu(QMenu *menu, const std::filesystem::path &iniFile, QObject *parent = nullptr);

    // Reads the list and rebuilds the items, dropping files that are gone.
    void load();
    void add(const QString &path);
    [[nodiscard]] QStringList paths() const;

    std::function<void(const QString &path)> onOpen;

private:
    void rebuild();

    QMenu *m_menu;
    RecentFiles m_files;
    std::vector<QAction *> m_items;
};

} // namespace vellora

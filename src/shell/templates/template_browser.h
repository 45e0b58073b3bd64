#pragma once

#include "config/app_folders.h"
#include "config/template_library.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;

namespace vellora {

class Languages;

// One picture of the grid: the file's thumbnail stretched into the control with a raised
// frame. A click (or Enter and Space when it has the focus) chooses it.
class ThumbnailButton final : public QWidget {
    Q_OBJECT
public:
    ThumbnailButton(const QImage &picture, QWidget *parent);
    void setPicture(const QImage &picture);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QImage m_picture;
};

// The template browser: the categories of a folder on the left, their files as a grid of
// thumbnails on the right. It is shown modally in one of the modes and hands back the file
// the user chose.
class TemplateBrowser final : public QDialog {
    Q_OBJECT
public:
    explicit TemplateBrowser(const AppFolders &folders, QWidget *parent = nullptr);
    // The language whose "warning" constant picks the captions of the browser's questions
    // (English without one).
    void setLanguages(const Languages *languages) { m_languages = languages; }

    // Shows the browser in a mode until the user chooses a file or closes it; returns the
    // chosen path, empty when none was chosen.
    QString choose(BrowserMode mode);
    // Prepares the window for a mode without showing it (choose() does this first).
    void prepare(BrowserMode mode);
    BrowserMode mode() const { return m_mode; }
    QString result() const { return m_result; }

    // The grid as it stands, for tests and for keyboard users.
    QListWidget *folderList() const { return m_folders; }
    int thumbnailCount() const { return int(m_entries.size()); }
    const std::vector<TemplateEntry> &entries() const { return m_entries; }
    ThumbnailButton *thumbnail(int index) const;
    QLabel *caption(int index) const;
    void selectCategory(int index);
    // Chooses the entry, as a click on its thumbnail does.
    void activate(int index);
    // Deletes the entry's files after asking (`confirm` answers in tests).
    void deleteEntry(int index, bool confirm = true);
    void setSizeStep(int z);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillCategories();
    void buildThumbnails();
    void layoutThumbnails();
    void loadFromFile();
    void showMenu(int index, const QPoint &at);
    QImage loadPicture(const std::filesystem::path &file) const;

    AppFolders m_appFolders;
    const Languages *m_languages = nullptr;
    BrowserMode m_mode = BrowserMode::LoadNew;
    std::filesystem::path m_root;
    std::filesystem::path m_category;
    std::array<int, 4> m_rememberedCategory = {0, 0, 0, 0};
    std::vector<TemplateEntry> m_entries;
    std::vector<ThumbnailButton *> m_thumbs;
    std::vector<QLabel *> m_captions;
    QString m_result;
    int m_sizeStep = 1;
    int m_generation = 0; // a newer build stops an older one still filling the grid

    QListWidget *m_folders = nullptr;
    QScrollArea *m_area = nullptr;
    QWidget *m_grid = nullptr;
    QLabel *m_empty = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_loadFromFile = nullptr;
    QSlider *m_size = nullptr;
};

} // namespace vellora

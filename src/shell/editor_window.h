#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;

namespace vellora {

class Document;
class DocumentView;
class EditController;
class QtClipboard;
class Shape;

// A small frame around the document view: open, save, save as, undo, redo, zoom, the front
// and back sides, group and ungroup. Enough to edit a card with the mouse and the keyboard.
class EditorWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget *parent = nullptr);
    ~EditorWindow() override;

    // Opens a document file; on failure the current document stays and false is returned.
    bool openFile(const QString &path);
    bool saveFile(const QString &path);

    Document &document() const { return *m_doc; }
    DocumentView *view() const { return m_view; }
    QString fileName() const { return m_fileName; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void install(std::unique_ptr<Document> document);
    void releaseDocument();
    void updateTitle();
    void updateActions();
    bool maybeSave();
    void open();
    bool save();
    bool saveAs();
    void showSide(int index);
    void beginInsert(std::unique_ptr<Shape> shape);
    QAction *addAction(QMenu *menu, const char *objectName, const QString &text, const QString &tip,
                       const QKeySequence &shortcut, std::function<void()> slot);

    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<Document> m_doc;
    std::unique_ptr<EditController> m_controller;
    DocumentView *m_view = nullptr;
    QString m_fileName;
    QLabel *m_zoomLabel = nullptr;
    QAction *m_undo = nullptr, *m_redo = nullptr, *m_front = nullptr, *m_back = nullptr;
    QAction *m_group = nullptr, *m_ungroup = nullptr, *m_delete = nullptr;
};

} // namespace vellora

#pragma once

#include "data/contacts.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace vellora {

class Document;
class CompanyColumnModel;

// The contact records along the bottom of the main window: connect and disconnect, search
// and filter, the record grid, the navigator and the field edits. While connected, every
// linked text of the card's current page shows the current record's field, and a linked
// picture its logo.
class ContactPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ContactPanel(QWidget *parent = nullptr);
    ~ContactPanel() override;

    // Opens (or creates) the contact table in that file. On failure the panel says why,
    // stays disabled and false is returned; the file is left as it was.
    bool openTable(const std::filesystem::path &file);
    [[nodiscard]] data::ContactTable *table() const { return m_table.get(); }
    [[nodiscard]] QString lastError() const { return m_error; }

    // The card whose linked shapes the panel fills, asked for each time (it can be replaced).
    std::function<Document *()> document;
    // Runs before the panel changes the card (the shapes are deselected) and after it (the
    // view and the lists follow).
    std::function<void()> beforeCardChange, afterCardChange;

    [[nodiscard]] bool isConnected() const { return m_connected; }
    // Connects when disconnected and the other way round.
    void toggleConnection();
    // Ends in the wanted state whatever the state was.
    void setConnected(bool connected);

    // Fills the linked shapes of the current page from the edits; nothing while disconnected.
    void refreshLinkedShapes();

    // The field edit a linked shape names ("sDBEdit1" to "sDBEdit15", any case); null for any
    // other name.
    [[nodiscard]] QLineEdit *fieldEdit(const QString &editName) const;
    // The red frame `margin` pixels around the edit a shape names; an unknown name hides it.
    void showFieldFrame(const QString &editName, int margin = 2);
    void hideFieldFrame();
    [[nodiscard]] bool isFieldFrameShown() const;

    // Record moves, as the navigator and the grid do them.
    void moveTo(std::size_t index);
    void first();
    void prior();
    void next();
    void last();
    void insertRecord();
    // Asks first unless `ask` answers.
    void deleteRecord(const std::function<bool()> &ask = {});
    // The search box's text applies the search or the filter (see the two lists).
    void setSearch(int mode, int field, const QString &text);

    // Import and export with their dialogs; `path` empty asks for a file.
    void importContacts(const QString &path = {});
    void exportContacts(const QString &path = {}, const QString &format = {});
    // Imports records with a progress window that can cancel; true when they landed.
    bool importRecords(const std::vector<data::ContactRecord> &records);

    // Captions of the fields as the panel shows them, in table order of the shown fields.
    [[nodiscard]] QStringList fieldCaptions() const;

Q_SIGNALS:
    void connectedChanged(bool connected);
    // The current record, its values or the records in view changed.
    void recordChanged();
    // A short note for the status bar.
    void statusMessage(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void updateEnabled();
    void loadRecord();
    void reloadGrid();
    void afterMove();
    void editField(int index, const QString &text);
    void postEdits();
    void chooseLogo();
    bool guarded(const std::function<void()> &work);

    std::unique_ptr<data::ContactTable> m_table;
    QString m_error;
    bool m_connected = false;
    bool m_loading = false;
    QString m_frameEdit;
    int m_frameMargin = 2;

    QPushButton *m_connect = nullptr;
    QPushButton *m_disconnect = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_searchField = nullptr;
    QLineEdit *m_search = nullptr;
    QTableView *m_grid = nullptr;
    CompanyColumnModel *m_model = nullptr;
    QWidget *m_navigator = nullptr;
    std::vector<QToolButton *> m_navButtons;
    QWidget *m_fieldsArea = nullptr;
    std::vector<QLabel *> m_labels;
    std::vector<QLineEdit *> m_edits; // in the order of print::contactFields()
    QToolButton *m_logoButton = nullptr;
    QFrame *m_frame = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace vellora

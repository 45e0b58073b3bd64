// The main window's side of the contact records: the panel's table and hooks, the connect-at-
// start box, the Database menu and the frame around the field of a linked text.
#include "model/document.h"
#include "model/shape.h"
#include "print/linked_fields.h"
#include "shapes/text/polygon_text.h"
#include "shell/contacts/auto_number_dialog.h"
#include "shell/contacts/contact_panel.h"
#include "shell/document_view.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/layers_panel.h"
#include "shell/mainwindow/main_window.h"
#include "shell/panels/panel_host.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

namespace vellora {

// The hooks and signals are wired before openTable() and setConnected(), so a change of state or a
// message raised by either already reaches the Shape tab and the status bar.
void MainWindow::setupContacts()
{
    m_autoNumber = new AutoNumberDialog(this);
    // The hooks read m_doc when they are called and do not capture the document, so one that is
    // replaced later is picked up.
    m_contacts->document = [this] { return m_doc.get(); };
    m_contacts->beforeCardChange = [this] {
        if (m_doc)
            m_doc->clearSelection();
    };
    m_contacts->afterCardChange = [this] {
        if (!m_doc || !m_view)
            return;
        m_view->syncFromModel();
        // The layer list is rebuilt only while its page is in front.
        if (m_sidePages->currentWidget() == m_layersTab)
            m_layers->rebuild(*m_doc);
        refreshPanels();
        refreshCommandStates();
    };
    // The panels read the current record's fields while the records are connected.
    m_shapeTab->fieldText = [this](const QString &edit) -> std::optional<QString> {
        // No value means that the records are disconnected or that no edit has this name; an empty
        // field still gives an empty string.
        if (!m_contacts->isConnected())
            return std::nullopt;
        if (const QLineEdit *e = m_contacts->fieldEdit(edit))
            return e->text();
        return std::nullopt;
    };
    // Linking a text frames the field it shows; the field list works only while connected.
    m_shapeTab->onFieldLinked = [this](const QString &edit) { m_contacts->showFieldFrame(edit, 3); };
    // connectedChanged reports later changes only, so the present state is handed over once here.
    m_shapeTab->setContactsConnected(m_contacts->isConnected());
    connect(m_contacts, &ContactPanel::connectedChanged, this,
            [this](bool connected) { m_shapeTab->setContactsConnected(connected); });
    connect(m_contacts, &ContactPanel::statusMessage, this, [this](const QString &text) { showStatusText(text); });
    // A failed open does not stop the set-up. The box is modal, so a zero timer leaves it to the
    // event loop, and lastError() is read when the box opens.
    if (!m_contacts->openTable(m_folders.data / std::string(data::kContactFile)))
        QTimer::singleShot(0, this, [this] { QMessageBox::warning(this, tr("Contacts"), m_contacts->lastError()); });

    m_contacts->setConnected(m_settings.connectDb);
    buildDatabaseMenu();
}

void MainWindow::buildDatabaseMenu()
{
    m_databaseMenu = new QMenu(this);
    m_databaseMenu->setObjectName(QStringLiteral("Database1"));
    QAction *exportAction = m_databaseMenu->addAction(QString(), this, [this] { m_contacts->exportContacts(); });
    exportAction->setObjectName(QStringLiteral("acDatabaseExport"));
    QAction *importAction = m_databaseMenu->addAction(QString(), this, [this] { m_contacts->importContacts(); });
    importAction->setObjectName(QStringLiteral("acDatabaseImport"));
    // Between Tools and View, where the menu bar keeps it.
    QAction *before = nullptr;
    // If no menu is named View1, before stays null and insertMenu() puts the menu at the end of
    // the bar.
    for (QAction *a : menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String("View1"))
            before = a;
    menuBar()->insertMenu(before, m_databaseMenu);
    // Both actions were made without text and are registered by object name first, because
    // refreshContactCaptions() asks for them by name.
    m_actions[exportAction->objectName()] = exportAction;
    m_actions[importAction->objectName()] = importAction;
    refreshContactCaptions();
}

void MainWindow::refreshContactCaptions()
{
    // A call that comes before the menu is built has nothing to caption; buildDatabaseMenu() calls
    // again once it is.
    if (!m_databaseMenu)
        return;
    m_databaseMenu->setTitle(m_languages->constant("strDataBase", tr("Database")));
    const auto caption = [this](const char *name, const char *constant, const QString &fallback, const QString &tip) {
        QAction *a = action(name);
        a->setText(m_languages->constant(constant, fallback));
        a->setToolTip(tip);
        a->setStatusTip(tip);
    };
    caption("acDatabaseExport", "strFileName", tr("Export..."), tr("Write the contact records to a CSV or vCard file"));
    caption("acDatabaseImport", "strFileNameI", tr("Import..."),
            tr("Add the records of a CSV or vCard file to the contact records"));
}

void MainWindow::showContactFrameFor(Shape *shape)
{
    if (!m_contacts)
        return;
    // The shape's name doubles as the name of the field to frame. A null shape, an unlinked one or
    // one that is not a PolygonText takes the frame away.
    if (shape && print::isLinked(*shape) && dynamic_cast<PolygonText *>(shape))
        m_contacts->showFieldFrame(QString::fromStdString(shape->name()));
    else
        m_contacts->hideFieldFrame();
}

} // namespace vellora

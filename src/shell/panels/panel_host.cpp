/*
 * Keeps one property panel in a scroll area in step with the document's focused shape. refresh()
 * decides between the hint, the present panel and a new one, then binds the panel to the document.
 * The panel's hooks lead back through the host, which also holds what has to outlast a panel: the
 * contacts state and the two picture folders.
 */
#include "shell/panels/panel_host.h"

#include "model/document.h"
#include "model/shape.h"
#include "shell/panels/property_panel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vellora {

PanelHost::PanelHost(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("tsShape"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("pnlShapePanel"));
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_hint = new QLabel(tr("Select a shape on the card to see its properties here."), m_page);
    m_hint->setObjectName(QStringLiteral("lbNoShape"));
    m_hint->setWordWrap(true);
    m_hint->setMargin(6);
    layout->addWidget(m_hint);
    layout->addStretch(1);
    setWidget(m_page);
}

void PanelHost::refresh(Document *document, DisplayUnit unit)
{
    vellora::Shape *focus = document ? document->focusShape() : nullptr;
    // A focused shape that is not selected counts as no focus, so the hint appears.
    if (focus && !focus->isSelected())
        focus = nullptr;
    if (!focus) {
        retire();
        m_hint->show();
        return;
    }
    const PanelKind kind = panelKindFor(*focus);
    if (m_panel && m_panel->kind() != kind)
        retire();
    if (!m_panel) {
        m_panel = new PropertyPanel(kind, m_page);
        // These lambdas look up the host's hook when they are called, so a hook may be set or
        // replaced after the panel was made.
        m_panel->onApplied = [this] {
            if (onApplied)
                onApplied();
        };
        m_panel->fieldText = [this](const QString &edit) {
            return fieldText ? fieldText(edit) : std::optional<QString>();
        };
        m_panel->onFieldLinked = [this](const QString &edit) {
            if (onFieldLinked)
                onFieldLinked(edit);
        };
        m_panel->onPropertyApplied = [this](const std::vector<vellora::Shape *> &shapes, std::string_view property) {
            if (onPropertyApplied)
                onPropertyApplied(shapes, property);
        };
        // The dialog opens where the last picture of the same use came from.
        m_panel->pictureFolder = [this](bool background) {
            const QString &kept = background ? m_backgroundFolder : m_clipartFolder;
            if (!kept.isEmpty())
                return kept;
            return pictureFolder ? pictureFolder(background) : QString();
        };
        m_panel->rememberPictureFolder = [this](bool background, const QString &folder) {
            (background ? m_backgroundFolder : m_clipartFolder) = folder;
        };
        m_panel->constantText = [this](const char *name, const QString &fallback) {
            return constantText ? constantText(name, fallback) : fallback;
        };
        // Set before the panel is bound below, so the first fill already sees the right state.
        m_panel->setContactsConnected(m_connected);
        // Index 0 puts the panel above the hint and the stretch.
        static_cast<QVBoxLayout *>(m_page->layout())->insertWidget(0, m_panel);
    }
    m_hint->hide();
    // Runs for a kept panel too. When the call comes from a change that the panel is still
    // applying, bindDocument() just notes the document and unit, and the panel refills itself
    // afterwards.
    m_panel->bindDocument(document, unit);
    m_panel->show();
}

void PanelHost::retire()
{
    if (!m_panel)
        return;
    // The panel may be the one whose change led here: it goes once its handler has returned.
    m_panel->hide();
    // The old panel exists until the event loop deletes it; without a name it is not mistaken for
    // its successor in a search by object name.
    m_panel->setObjectName(QString());
    m_panel->onApplied = nullptr;
    m_panel->deleteLater();
    // Cleared at once, so refresh() builds a new panel and the other methods leave the retired one
    // alone.
    m_panel = nullptr;
}

void PanelHost::selectionChanged()
{
    if (m_panel)
        m_panel->selectionChanged();
}

void PanelHost::setContactsConnected(bool connected)
{
    m_connected = connected;
    if (m_panel)
        m_panel->setContactsConnected(connected);
}

} // namespace vellora

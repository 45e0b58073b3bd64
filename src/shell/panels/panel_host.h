#pragma once

#include "config/page_setup.h"
#include "edit/panel_apply.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;

namespace vellora {

class Document;
class PropertyPanel;

// The Shape tab: the property panel for the kind of the focused shape. A panel is kept while
// its kind stays in use and refilled for every change; another kind replaces it, and
// nothing focused leaves a hint in its place.
class PanelHost final : public QScrollArea {
    Q_OBJECT
public:
    explicit PanelHost(QWidget *parent = nullptr);

    // Shows the panel for the document's focused shape (only when it is selected).
    void refresh(Document *document, DisplayUnit unit);
    PropertyPanel *panel() const { return m_panel; }
    // The selection changed: pictures kept for the transparent colour are dropped.
    void selectionChanged();
    // Passed on to the text panels, now and when they are made.
    void setContactsConnected(bool connected);

    // Hooks handed to every panel the host makes (see PropertyPanel).
    std::function<void()> onApplied;
    std::function<QString(const char *name, const QString &fallback)> constantText;
    std::function<std::optional<QString>(const QString &editName)> fieldText;
    std::function<void(const QString &editName)> onFieldLinked;
    std::function<void(const std::vector<vellora::Shape *> &shapes, std::string_view property)> onPropertyApplied;
    // The shipped backgrounds or clip-art folder, until a picture was loaded from elsewhere.
    std::function<QString(bool background)> pictureFolder;

private:
    void retire();

    QWidget *m_page = nullptr;
    QLabel *m_hint = nullptr;
    PropertyPanel *m_panel = nullptr;
    bool m_connected = false;
    QString m_backgroundFolder, m_clipartFolder;
};

} // namespace vellora

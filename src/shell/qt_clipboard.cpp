#include "shell/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vellora {

QtClipboard::QtClipboard()
{
    m_changed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
        m_hasText.reset();
        m_text.reset();
        m_hasPicture.reset();
        if (onChange)
            onChange();
    });
}

QtClipboard::~QtClipboard() { QObject::disconnect(m_changed); }

bool QtClipboard::hasText() const
{
    if (m_heldBack)
        return false;
    if (!m_hasText) {
        const QMimeData *m = QGuiApplication::clipboard()->mimeData();
        m_hasText = m && m->hasText();
    }
    return *m_hasText;
}

std::string QtClipboard::text() const
{
    if (!m_text)
        m_text = QGuiApplication::clipboard()->text().toStdString();
    return *m_text;
}

void QtClipboard::setText(const std::string &text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    // A platform that tells of the change later must not leave the old answers meanwhile.
    m_hasText = true;
    m_text = text;
    m_hasPicture = false;
}

bool QtClipboard::hasPicture() const
{
    if (m_heldBack)
        return false;
    if (!m_hasPicture) {
        const QMimeData *m = QGuiApplication::clipboard()->mimeData();
        m_hasPicture = m && m->hasImage();
    }
    return *m_hasPicture;
}

} // namespace vellora

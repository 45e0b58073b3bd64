/*
 * Answers questions about the system clipboard from kept replies, which the dataChanged handler
 * drops before it calls onChange, so that a listener asking again gets fresh ones.
 */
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

// The handler captures this and has no context object whose end would disconnect it, so it must be
// cut off here.
QtClipboard::~QtClipboard() { QObject::disconnect(m_changed); }

bool QtClipboard::ask(std::optional<bool> &kept, bool (QMimeData::*offers)() const) const
{
    if (m_heldBack)
        return false;
    if (!kept) {
        const QMimeData *m = QGuiApplication::clipboard()->mimeData();
        kept = m && (m->*offers)();
    }
    return *kept;
}

bool QtClipboard::hasText() const { return ask(m_hasText, &QMimeData::hasText); }

std::string QtClipboard::text() const
{
    if (!m_text)
        m_text = QGuiApplication::clipboard()->text().toStdString();
    return *m_text;
}

void QtClipboard::setText(const std::string &text)
{
    // Set before the kept answers are filled in: a dataChanged sent during this call clears them,
    // and would wipe values stored earlier.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    // A platform that tells of the change later must not leave the old answers meanwhile.
    m_hasText = true;
    m_text = text;
    m_hasPicture = false;
}

bool QtClipboard::hasPicture() const { return ask(m_hasPicture, &QMimeData::hasImage); }

} // namespace vellora

/*
 * Builds and shows message boxes whose titles and button captions come from a translation set
 * instead of the toolkit. showMessage gets its box from buildMessageBox and runs it modally;
 * buildMessageBox picks icon and title by kind and lets captionButtons write the captions. The box
 * holds on to its set and has the captions written again after a language change.
 */
#include "shell/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace vellora {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A language change reaching the box gives its standard buttons the toolkit's captions
// again, after the box's own handler has run (the button box hears of it last): the set's
// captions are put back once the change has gone through.
class SetMessageBox final : public QMessageBox {
public:
    SetMessageBox(Icon icon, const QString &title, const QString &message, StandardButtons buttons, QWidget *parent,
                  const MessageSet &set)
        : QMessageBox(icon, title, message, buttons, parent), m_set(set)
    {
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        // With the box as the timer's context, the call is dropped if the box is destroyed before
        // the event loop gets to it.
        if (event->type() == QEvent::LanguageChange)
            QTimer::singleShot(0, this, [this] { captionButtons(*this, m_set); });
    }

private:
    // A reference, not a copy: the set given to buildMessageBox has to outlive the box, or the
    // next language change reads a dead object.
    const MessageSet &m_set;
};

} // namespace

// Buttons the box does not have come back null and are skipped, so one table serves every
// combination. A standard button without an entry here keeps the toolkit's caption.
void captionButtons(QMessageBox &box, const MessageSet &set)
{
    const std::pair<QMessageBox::StandardButton, std::string_view> captions[] = {
        {QMessageBox::Yes, set.yes},         {QMessageBox::No, set.no},
        {QMessageBox::Ok, set.ok},           {QMessageBox::Cancel, set.cancel},
        {QMessageBox::Abort, set.abort},     {QMessageBox::Retry, set.retry},
        {QMessageBox::Ignore, set.ignore},   {QMessageBox::YesToAll, set.yesToAll},
        {QMessageBox::NoToAll, set.noToAll}, {QMessageBox::Help, set.help},
        {QMessageBox::Close, set.close},
    };
    for (const auto &[button, caption] : captions)
        if (QAbstractButton *b = box.button(button)) {
            b->setText(text(caption));
            // The accessible name is the caption without its mnemonic marker.
            b->setAccessibleName(text(caption).remove(QLatin1Char('&')));
        }
}

std::unique_ptr<QMessageBox> buildMessageBox(QWidget *parent, const QString &message, MessageKind kind,
                                             QMessageBox::StandardButtons buttons, const MessageSet &set,
                                             QMessageBox::StandardButton defaultButton)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    switch (kind) {
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        title = text(set.warning);
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        title = text(set.error);
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        title = text(set.information);
        break;
    case MessageKind::Confirmation:
        icon = QMessageBox::Question;
        title = text(set.confirmation);
        break;
    case MessageKind::Custom:
        // This kind keeps NoIcon from above; the fixed name stands in only when the application
        // has no display name.
        title = QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Vellora")
                                                                 : QApplication::applicationDisplayName();
        break;
    }
    auto box = std::make_unique<SetMessageBox>(icon, title, message, buttons, parent, set);
    box->setAccessibleName(title);
    // The captions can be set only now, as the constructor has just created the standard buttons.
    captionButtons(*box, set);
    // With NoButton the choice of the default button is left to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box;
}

QMessageBox::StandardButton showMessage(QWidget *parent, const QString &message, MessageKind kind,
                                        QMessageBox::StandardButtons buttons, const MessageSet &set,
                                        QMessageBox::StandardButton defaultButton)
{
    const auto box = buildMessageBox(parent, message, kind, buttons, set, defaultButton);
    return QMessageBox::StandardButton(box->exec());
}

} // namespace vellora

#include "shell/message_box.h"

#include <QAbstractButton>
#include <QApplication>

namespace vellora {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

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
        title = QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Vellora")
                                                                 : QApplication::applicationDisplayName();
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, title, message, buttons, parent);
    box->setAccessibleName(title);
    const std::pair<QMessageBox::StandardButton, std::string_view> captions[] = {
        {QMessageBox::Yes, set.yes},         {QMessageBox::No, set.no},
        {QMessageBox::Ok, set.ok},           {QMessageBox::Cancel, set.cancel},
        {QMessageBox::Abort, set.abort},     {QMessageBox::Retry, set.retry},
        {QMessageBox::Ignore, set.ignore},   {QMessageBox::YesToAll, set.yesToAll},
        {QMessageBox::NoToAll, set.noToAll}, {QMessageBox::Help, set.help},
        {QMessageBox::Close, set.close},
    };
    for (const auto &[button, caption] : captions)
        if (QAbstractButton *b = box->button(button)) {
            b->setText(text(caption));
            // The accessible name is the caption without its mnemonic marker.
            b->setAccessibleName(text(caption).remove(QLatin1Char('&')));
        }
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

#pragma once

#include "config/message_sets.h"

#include <QMessageBox>

#include <memory>

namespace vellora {

enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

// A message box titled and captioned from a translation set; a box of the custom kind is
// titled with the application's name.
[[nodiscard]] std::unique_ptr<QMessageBox>
buildMessageBox(QWidget *parent, const QString &text, MessageKind kind, QMessageBox::StandardButtons buttons,
                const MessageSet &set, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Gives the box's standard buttons the set's captions (and accessible names).
void captionButtons(QMessageBox &box, const MessageSet &set);

// Shows such a box modally and returns the button chosen (Escape gives Cancel or No when the
// box has one).
QMessageBox::StandardButton showMessage(QWidget *parent, const QString &text, MessageKind kind,
                                        QMessageBox::StandardButtons buttons, const MessageSet &set,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace vellora

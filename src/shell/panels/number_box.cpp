/*
 * Turns typing, keys and spin buttons into the applied() signal, while filling the box from code
 * stays silent. m_shown remembers the text last filled in or applied, so leaving the box applies
 * only text that has changed since.
 */
#include "shell/panels/number_box.h"

#include "edit/panel_apply.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vellora {

NumberBox::NumberBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_applyOnEdit)
            Q_EMIT applied();
    });
}

void NumberBox::setValue(double value)
{
    m_shown = QString::number(value, 'f', m_decimals);
    lineEdit()->setText(m_shown);
}

void NumberBox::clearValue()
{
    m_shown.clear();
    lineEdit()->clear();
}

std::optional<double> NumberBox::value() const { return parseEntry(text().toStdString()); }

void NumberBox::stepBy(int steps)
{
    // An empty or unreadable box steps from 0, so one step up at 0.1 gives 0.1.
    const double base = value().value_or(0);
    setValue(base + steps * m_step);
    Q_EMIT applied();
}

void NumberBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        // Noted before the signal, so that leaving the box afterwards does not apply the same text
        // twice.
        m_shown = text();
        Q_EMIT applied();
        return;
    default:
        QAbstractSpinBox::keyPressEvent(event);
    }
}

void NumberBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    if (text() != m_shown) {
        m_shown = text();
        Q_EMIT applied();
    }
}

} // namespace vellora

/*
 * Shows a modal dialog that asks for one starting number and offers 1 at first. OK closes it with
 * accept(); the caller then reads startNumber(), which parses the edit anew on each call, so the
 * object can be shown again and keeps its last text. A language change rebuilds the label in
 * place.
 */
#include "shell/contacts/auto_number_dialog.h"

#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace vellora {

AutoNumberDialog::AutoNumberDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tautonum1"));
    setWindowTitle(tr("Pole autonumeracji"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("sLabel1"));
    // Its two lines are translated one by one (a language file holds no line breaks).
    m_label->setProperty("vellora_dynamic", true);
    translateLabel();
    column->addWidget(m_label);
    m_edit = new QLineEdit(QStringLiteral("1"), this);
    m_edit->setObjectName(QStringLiteral("sEdit1"));
    m_edit->setAccessibleName(tr("First number"));
    m_edit->setToolTip(tr("The number the first printed card shows; the next cards count on from it"));
    // The printed field has room for numbers this long.
    m_edit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_edit));
    m_label->setBuddy(m_edit);
    column->addWidget(m_edit);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    // As default button, OK also answers Enter. It calls accept() without asking the validator, so
    // an empty edit can be confirmed and startNumber() has to cope with it.
    ok->setDefault(true);
    ok->setToolTip(tr("Start numbering with this number"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);
}

void AutoNumberDialog::translateLabel()
{
    m_label->setText(tr("Na projekcie znajduje się pole autonumeracji .") + QStringLiteral("\r\n") +
                     tr("Wprowadż wartość początkową :"));
}

void AutoNumberDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        translateLabel();
    QDialog::changeEvent(event);
}

int AutoNumberDialog::startNumber() const
{
    // toInt() sets ok to false for text that is no int: "25" gives 25, "007" gives 7, an empty
    // edit gives 1.
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    return ok ? value : 1;
}

} // namespace vellora

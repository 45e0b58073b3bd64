/*
 * Catches exceptions that escape event handling, logs them and shows a warning, after which the
 * event loop goes on. The log is kept in memory and, once setLogFile() has named a file, appended
 * there too.
 */
#include "shell/guarded_application.h"

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QSysInfo>

#include <exception>

namespace vellora {

namespace {

// A log larger than this is not read back whole: its last part is enough.
constexpr qint64 kMaxLogRead = 1 << 20;

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void GuardedApplication::setLogFile(const QString &path)
{
    m_logFile = path;
    // Emptied before opening, so a file that cannot be read leaves an empty log and not the
    // previous file's lines.
    m_log.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Starting in the middle of the file can cut the first line short.
    if (file.size() > kMaxLogRead)
        file.seek(file.size() - kMaxLogRead);
    m_log = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QString GuardedApplication::describe(const QObject *from, const QString &message)
{
    const QWidget *focus = QApplication::focusWidget();
    const QDateTime now = QDateTime::currentDateTime();
    // All values go into one arg() call, so a "%1" inside the message is left as text and not
    // replaced by a later value.
    return QStringLiteral("TExceptionHandler->From:%1->Active Control:%2-> with message:%3->Date:%4 Time:%5"
                          "->ComputerName:%6 UserName:%7")
        .arg(from ? QString::fromLatin1(from->metaObject()->className()) : QString(),
             focus ? focus->objectName() : QString(), message, now.toString(QStringLiteral("yyyy-MM-dd")),
             now.toString(QStringLiteral("HH:mm:ss")), QSysInfo::machineHostName().left(16),
             qEnvironmentVariable("USER").left(253));
}

// The entry reaches memory first, so it is kept there even if the file cannot be opened.
void GuardedApplication::record(const QObject *from, const QString &message)
{
    const QString entry = describe(from, message);
    m_log << QString() << entry << QString();
    if (m_logFile.isEmpty())
        return;
    QFile file(m_logFile);
    if (file.open(QIODevice::Append))
        file.write((QStringLiteral("\n") + entry + QStringLiteral("\n\n")).toUtf8());
}

// After an exception the event is reported as not handled. The entry is recorded before the box
// opens, because the box runs its own event loop and waits for the user.
bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        record(receiver, QString::fromUtf8(e.what()));
        QMessageBox::warning(activeWindow(), tr("Vellora"), QString::fromUtf8(e.what()));
    } catch (...) {
        record(receiver, tr("An unexpected error occurred."));
        QMessageBox::warning(activeWindow(), tr("Vellora"), tr("An unexpected error occurred."));
    }
    return false;
}

} // namespace vellora

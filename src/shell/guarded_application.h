#pragma once

#include <QApplication>
#include <QStringList>

namespace vellora {

// The application object: an exception that escapes an event handler stops here, is shown
// as a message instead of leaving Qt's event loop, and is added to the error log.
class GuardedApplication final : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The log file ("VLRALog.log" in the application data folder): what it holds is read
    // at once, and every handled exception is appended to it.
    void setLogFile(const QString &path);
    [[nodiscard]] const QStringList &log() const { return m_log; }
    // The description of one exception as the log keeps it.
    [[nodiscard]] static QString describe(const QObject *from, const QString &message);

private:
    void record(const QObject *from, const QString &message);

    QString m_logFile;
    QStringList m_log;
};

} // namespace vellora

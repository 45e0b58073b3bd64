#include "shell/guarded_application.h"

#include <QMessageBox>

#include <exception>

namespace vellora {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        QMessageBox::warning(activeWindow(), tr("Vellora"), QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::warning(activeWindow(), tr("Vellora"), tr("An unexpected error occurred."));
    }
    return false;
}

} // namespace vellora

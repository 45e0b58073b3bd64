#pragma once

#include <QApplication>

namespace vellora {

// The application object: an exception that escapes an event handler stops here and is shown
// as a message instead of leaving Qt's event loop.
class GuardedApplication final : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vellora

// vellora: the card editor. `vellora [FILE.vlx]` opens a window on the card.
#include "app/builtins.h"
#include "shell/editor_window.h"
#include "shell/guarded_application.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool headlessPlatform =
        platform && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !headlessPlatform) {
        std::fprintf(stderr, "vellora: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 1;
    }
    vellora::registerBuiltins();
    vellora::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    vellora::EditorWindow window;
    const QStringList args = QApplication::arguments();
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: vellora [FILE.vlx]\n");
        return 1;
    }
    window.show();
    if (args.size() == 2 && !window.openFile(args.at(1)))
        return 1;
    return QApplication::exec();
}

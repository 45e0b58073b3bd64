// vellora: the card editor. `vellora [FILE.vlx]` opens a window on the card.
#include "app/builtins.h"
#include "shell/editor_window.h"
#include "shell/guarded_application.h"
#include "vellora_version.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: vellora [FILE.vlx]\nOpens the card editor, on the card when one is given.\n");
            return 0;
        }
        if (arg == "--version") {
            std::printf("vellora %s\n", VELLORA_VERSION);
            return 0;
        }
    }
    // An empty variable names no display either.
    const auto given = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool headlessPlatform =
        platform && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal");
    if (!given("DISPLAY") && !given("WAYLAND_DISPLAY") && !headlessPlatform) {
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

// vellora: the card designer. `vellora [FILE.vlx]` opens the main window on the card.
#include "app/builtins.h"
#include "app/editor/startup_heap.h"
#include "config/card_preload.h"
#include "model/document.h"
#include "shell/document_view.h"
#include "shell/first_paint.h"
#include "shell/guarded_application.h"
#include "shell/mainwindow/about_dialog.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/skins.h"
#include "vellora_version.h"

#include <QIcon>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe the signal handler uses to wake the event loop.
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// The shipped data: share/vellora beside the installed program, else the source tree's
// resources for a build that was not installed.
std::filesystem::path programFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "vellora";
        if (std::filesystem::is_directory(installed, ec))
            return installed;
    }
    return VELLORA_RESOURCES_DIR;
}

// The one argument that is not an option: the card to open, or nullptr. (The value of a
// toolkit option such as "-style NAME" may be taken for one; reading it fails, unseen.)
const char *cardArgument(int argc, char **argv)
{
    const char *card = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        if (card)
            return nullptr;
        card = argv[i];
    }
    return card;
}

} // namespace

int main(int argc, char **argv)
{
    bool quitAfterPaint = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: vellora [FILE.vlx]\nOpens the card designer, on the card when one is given.\n");
            return 0;
        }
        if (arg == "--version") {
            std::printf("vellora %s\n", VELLORA_VERSION);
            return 0;
        }
        if (arg == "--quit-after-paint") // for the start-up benchmark
            quitAfterPaint = true;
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
    vellora::reserveStartupHeap();
    vellora::registerBuiltins();
    // The card named on the command line is read, and its shapes rendered, on a second thread
    // while the toolkit starts and the window is built.
    std::optional<vellora::CardPreload> preload;
    if (const char *card = cardArgument(argc, argv))
        preload.emplace(card, vellora::MainWindow::kRenderDpm, [] { (void)vellora::reserveThreadHeap(); });
    vellora::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QStringLiteral("vellora"));
    QStringList args = QApplication::arguments();
    args.removeAll(QStringLiteral("--quit-after-paint"));
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: vellora [FILE.vlx]\n");
        return 1;
    }

    // Logout, shutdown and Ctrl+C close the window as the user would, but ask nothing. The
    // handler is in place before the window is built; a signal that comes early waits in the
    // pipe until the event loop runs.
    const bool signalPipe = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0;
    if (signalPipe) {
        struct sigaction sa = {};
        sa.sa_handler = onTerminate;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }

    // The splash follows the phases of building the window (from the first with text) up to
    // 100. Its timer finishes the bar only once the event loop runs, so the main window shows
    // and paints at once while the splash completes on top of it and then closes.
    // The program's style is in place before the first window: installed later, it would
    // polish and paint the splash a second time.
    vellora::Skins::installStyle();
    vellora::AboutDialog splash(nullptr, vellora::AboutDialog::Mode::Splash);
    vellora::MainWindow::Options options;
    options.programFolder = programFolder();
    options.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    options.onProgress = [&splash](int value) { splash.setProgress(value); };
    // The window's parts that need no font are made while the helper reads the font
    // configuration; the splash shows once it is read, before the first widget with text.
    options.beforeText = [&preload, &splash] {
        if (preload)
            preload->awaitFontConfiguration();
        splash.showAtStart();
    };
    vellora::MainWindow window(options);
    app.setLogFile(QString::fromStdString(window.folders().logFile.string()));

    if (signalPipe) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
            notifier->setEnabled(false);
            window.closeForSessionEnd();
        });
    }

    // The icon is drawn from SVG, whose reader is loaded for it alone: it waits for the first
    // frame, and setting it then takes it to the open windows.
    vellora::afterFirstPaint(&window, [] {
        const QString icon = QString::fromStdString((programFolder() / "desktop" / "vellora.svg").string());
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vellora"), QIcon(icon)));
    });
    // Start-up ends with the first frame, or after a while for a window that is not shown
    // (one that opens minimised): the allocator is not left with start-up's limits.
    vellora::afterFirstPaint(&window, [] { vellora::endStartupHeap(); });
    QTimer::singleShot(10000, &window, [] { vellora::endStartupHeap(); });
    window.show();
    splash.raise();
    // Work kept at the end of the last session comes first; a card given on the command line
    // opens when it is declined.
    window.offerRecovery();
    const bool restored = window.document().isModified();
    if (!restored && args.size() == 2)
        (void)window.openDocumentFile(args.at(1), false, preload ? &*preload : nullptr);
    // A card read ahead and not opened (the work kept was restored instead) is let go.
    preload.reset();
    if (!restored && args.size() < 2)
        window.showWelcome();
    if (quitAfterPaint) {
        // The start-up benchmark's measure ends once the card has been painted: the process
        // ends then, without taking the windows apart (nothing was changed to be saved).
        vellora::afterFirstPaint(
            window.view()->viewport(),
            [] {
                std::fflush(nullptr);
                std::_Exit(0);
            },
            true);
    }
    return QApplication::exec();
}

#include "config/app_folders.h"

#include "config/ini_file.h"

#include <cstdlib>
#include <system_error>

namespace vellora {

namespace {

std::filesystem::path homeFolder()
{
    const char *home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

} // namespace

AppFolders AppFolders::build(const std::filesystem::path &program, std::filesystem::path documents)
{
    AppFolders f;
    f.program = program;
    f.documents = documents.empty() ? homeFolder() / "Documents" : std::move(documents);
    f.templates = f.documents / "Vellora templates";
    f.backgrounds = program / "backgrounds";
    f.cliparts = program / "cliparts";
    f.skins = program / "skins";
    f.languages = program;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value is not a base directory and is ignored.
    const std::filesystem::path configHome = config && *config && std::filesystem::path(config).is_absolute()
                                                 ? std::filesystem::path(config)
                                                 : homeFolder() / ".config";
    f.appData = configHome / "Tarnwick" / "Vellora";
    f.data = f.appData / "data";
    f.settingsFile = f.appData / "Vellora3.ini";
    f.historyFile = f.appData / "history.ini";
    f.printerFile = f.appData / "printer.ini";
    f.logFile = f.appData / "VLRALog.log";
    return f;
}

std::filesystem::path AppFolders::paperUpdateMarker() const
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (equalNoCase(name, "update.edb") && it->is_regular_file(ec))
            return it->path();
    }
    return {};
}

bool AppFolders::ensureAppData() const
{
    std::error_code ec;
    std::filesystem::create_directories(appData, ec);
    return std::filesystem::is_directory(appData, ec);
}

} // namespace vellora

/*
 * Derives the paths of shipped data, documents, settings and log from a program folder, a
 * documents folder and the application data folder. build() puts the paths together;
 * ensureAppData() is the step that creates the application data folder, so it belongs before the
 * first write there.
 */
#include "config/app_folders.h"

#include "print/paper_database.h"
#include "print/paper_files.h"

#include <cstdlib>
#include <system_error>

namespace vellora {

namespace {

std::filesystem::path homeFolder()
{
    // A HOME that is set but empty counts as unset, which keeps the result an absolute path.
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
    f.languages = program / "languages";
    f.appData = applicationDataFolder();
    f.data = f.appData / "data";
    f.settingsFile = f.appData / "Vellora3.ini";
    f.historyFile = f.appData / "history.ini";
    f.printerFile = f.appData / "printer.ini";
    f.logFile = f.appData / "VLRALog.log";
    return f;
}

std::filesystem::path AppFolders::paperUpdateMarker() const
{
    return findFileIgnoringCase(data, PaperDatabase::kUpdateFileName).value_or(std::filesystem::path());
}

bool AppFolders::ensureAppData() const
{
    std::error_code ec;
    std::filesystem::create_directories(appData, ec);
    // The answer comes from this check, as create_directories returns false for a folder that
    // already exists.
    return std::filesystem::is_directory(appData, ec);
}

} // namespace vellora

#pragma once

#include <filesystem>
#include <string>

namespace vellora {

// Every folder and file the editor uses, built once at start-up.
struct AppFolders {
    std::filesystem::path program;     // shipped data: languages, skins, backgrounds, clip-art, samples
    std::filesystem::path documents;   // the user's documents folder
    std::filesystem::path templates;   // documents + "Vellora templates"
    std::filesystem::path backgrounds; // program + "backgrounds"
    std::filesystem::path cliparts;    // program + "cliparts"
    std::filesystem::path skins;       // program + "skins"
    std::filesystem::path languages;   // program + "languages" (the "*.lng" files)
    std::filesystem::path appData;     // $XDG_CONFIG_HOME/Tarnwick/Vellora
    std::filesystem::path data;        // appData + "data"
    std::filesystem::path settingsFile;
    std::filesystem::path historyFile;
    std::filesystem::path printerFile;
    std::filesystem::path logFile;

    // `program` is the shipped-data folder, `documents` the user's documents folder (empty:
    // $HOME/Documents). The application data folder follows XDG_CONFIG_HOME, else ~/.config;
    // without a home folder PaperError is thrown.
    [[nodiscard]] static AppFolders build(const std::filesystem::path &program, std::filesystem::path documents = {});

    // The paper-update marker "update.edb" in the data folder, found whatever the case of its
    // name; empty when there is none.
    [[nodiscard]] std::filesystem::path paperUpdateMarker() const;

    // Creates the application data folder when it is missing, so settings can be written on a
    // first run. Returns false when it cannot be made.
    bool ensureAppData() const;
};

} // namespace vellora

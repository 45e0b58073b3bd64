#pragma once

#include "config/options_registry.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellora {

// The editor's settings as "Vellora3.ini" keeps them. The Render and Selection values go to
// the document when the settings are applied; the View values are kept current by the
// settings controls of the main window.
struct AppSettings {
    // Render, Selection and HotzoneScrolling
    std::int32_t printQuality = 2;
    float renderDpi = 600;
    std::int32_t resampleMethod = 2;
    bool autoPageUpdate = false;
    std::int32_t multiSelectMethod = 1;
    std::int32_t hotzoneScrolling = 0;
    bool renderAtScreenRes = false;
    std::int32_t performance = 0;
    // View
    std::string themes;
    std::string language;
    std::int32_t language2 = 0;
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    bool connectDb = false;
    bool cmOrInch = false;
    bool showBleeds = false;
    bool showGrid = false;
    float gridSize = 0;
    bool snapGrid = false;
    std::int32_t parserColor = 0;

    // Puts the Render and Selection fields back to their defaults, as registration does
    // before every read; the View fields keep the values the caller gave them.
    void resetRenderDefaults();
    // Registers every entry, in the file's order.
    void registerIn(OptionsRegistry &registry);
    // Corrects what was read: RenderDPI of 600 or more becomes 600 and under 70 becomes 70;
    // values that name no choice of their list, a hue or saturation out of range and a
    // negative or absurd grid size fall back to the defaults.
    void correct();

    // Registration, reading and correction in one step. A damaged file leaves the defaults
    // and returns false with the reason in `error`.
    bool load(const std::filesystem::path &file, std::string *error = nullptr);
    // Writes every entry; the old file stays until the new one is complete.
    void save(const std::filesystem::path &file);
};

} // namespace vellora

/*
 * Binds the editor's settings to named entries of a settings file, so that one list of section,
 * key and field serves both reading and writing. load() sets the render defaults, registers the
 * fields, reads the file and then pulls stray values back into range. save() registers the same
 * fields and writes them without correcting them first.
 */
#include "config/app_settings.h"

#include <cmath>

namespace vellora {

namespace {

// The largest grid a card of any paper could use, in millimetres.
constexpr float kMaxGridSize = 1000;

// Both ends are allowed. A value outside becomes the fallback, not the nearest end: a saturation
// of 150 turns into 0, not 100.
void keepInRange(std::int32_t &value, std::int32_t lo, std::int32_t hi, std::int32_t fallback)
{
    if (value < lo || value > hi)
        value = fallback;
}

} // namespace

void AppSettings::resetRenderDefaults()
{
    printQuality = 2;
    renderDpi = 600;
    resampleMethod = 2;
    autoPageUpdate = false;
    multiSelectMethod = 1;
    hotzoneScrolling = 0;
    renderAtScreenRes = false;
    performance = 0;
}

void AppSettings::registerIn(OptionsRegistry &r)
{
    // The registry is given the address of each field, so this object must stay in place while the
    // registry is in use.
    r.add("Render", "PrintQuality", &printQuality);
    r.add("Render", "RenderDPI", &renderDpi);
    r.add("Render", "ResampleMethod", &resampleMethod);
    r.add("Render", "AutoPageUpdate", &autoPageUpdate);
    r.add("Selection", "MultiSelectMethod", &multiSelectMethod);
    r.add("View", "HotzoneScrolling", &hotzoneScrolling);
    r.add("Render", "RenderAtScreenRes", &renderAtScreenRes);
    r.add("Render", "Performance", &performance);
    r.add("View", "Themes", &themes);
    r.add("View", "Language", &language);
    r.add("View", "Language2", &language2);
    r.add("View", "HUE", &hue);
    r.add("View", "Saturation", &saturation);
    r.add("View", "ConnectDB", &connectDb);
    r.add("View", "CMorINCH", &cmOrInch);
    r.add("View", "ShowBleeds", &showBleeds);
    r.add("View", "ShowGrid", &showGrid);
    r.add("View", "GridSize", &gridSize);
    r.add("View", "SnapGrid", &snapGrid);
    r.add("View", "ParserColor", &parserColor);
}

void AppSettings::correct()
{
    // Unlike the choices below, a finite resolution is clamped: 50 becomes 70 and 1200 becomes
    // 600. NaN fails both comparisons, so it needs the isfinite test.
    if (!std::isfinite(renderDpi) || renderDpi >= 600)
        renderDpi = 600;
    else if (renderDpi < 70)
        renderDpi = 70;
    keepInRange(printQuality, 0, 3, 2);
    keepInRange(resampleMethod, 0, 3, 2);
    keepInRange(multiSelectMethod, 0, 1, 1);
    keepInRange(hotzoneScrolling, 0, 2, 0);
    keepInRange(performance, 0, 1, 0);
    keepInRange(hue, 0, 360, 0);
    keepInRange(saturation, -100, 100, 0);
    if (!std::isfinite(gridSize) || gridSize < 0 || gridSize > kMaxGridSize)
        gridSize = 0;
}

bool AppSettings::load(const std::filesystem::path &file, std::string *error)
{
    resetRenderDefaults();
    OptionsRegistry registry;
    registerIn(registry);
    const bool ok = registry.readFile(file, error);
    // Runs after a failed read too, so the values the caller had put in the View fields are also
    // checked.
    correct();
    return ok;
}

void AppSettings::save(const std::filesystem::path &file)
{
    OptionsRegistry registry;
    registerIn(registry);
    registry.writeFile(file);
}

} // namespace vellora

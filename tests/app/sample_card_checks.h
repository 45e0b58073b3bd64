#pragma once

#include "model/document.h"
#include "model/vlx_file.h"
#include "support/golden.h"

#include <functional>
#include <string>
#include <vector>

namespace vellora::test {

// The checks every shipped sample card gets: its file draws like its golden images, and its
// builder still makes what the file holds (so a change to a kind cannot leave a stale sample).

inline std::string samplePath(const std::string &name)
{
    return std::string(VELLORA_RESOURCES_DIR) + "/samples/" + name + ".vlx";
}

// Goldens are named "<goldenPrefix>-<dpi>".
inline void expectSampleMatchesGoldens(const std::string &name, const std::string &goldenPrefix,
                                       const std::vector<int> &dpis = {150, 600})
{
    Document doc;
    loadVlxFile(doc, samplePath(name));
    for (const int dpi : dpis)
        expectMatchesGolden(doc.renderPage(0, float(dpiToDpm(dpi)), dtPrinter),
                            goldenPrefix + "-" + std::to_string(dpi));
}

// The card as built, saved and read back draws like the filed card at 150 DPI.
inline void expectSampleIsWhatBuilderMakes(const std::string &name, const std::function<void(Document &)> &build)
{
    Document built;
    build(built);
    Document reopened;
    reopened.loadFromBytes(built.saveToBytes());
    Document filed;
    loadVlxFile(filed, samplePath(name));
    const float dpm = float(dpiToDpm(150));
    expectClose(reopened.renderPage(0, dpm, dtPrinter), filed.renderPage(0, dpm, dtPrinter), "built against filed");
}

} // namespace vellora::test

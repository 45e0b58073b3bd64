#pragma once

#include <QString>

#include <filesystem>

class QWidget;

namespace vellora {

class Document;

// The save dialog's filter for exported pictures: every format the registry saves, with an
// "All Files" entry first.
[[nodiscard]] QString exportImageFilter();

// The folder a save dialog of the exports starts in: the documents folder, or the home
// folder while there is no documents folder yet.
[[nodiscard]] QString exportStartFolder(const std::filesystem::path &documents);

// Draws the document's current page at dpi and writes it to `fileName` in the format its
// extension names (the registry's savers, else Qt's). Answers an empty text, or the reason
// it failed.
[[nodiscard]] QString exportPageImage(Document &document, int dpi, const QString &fileName);

} // namespace vellora

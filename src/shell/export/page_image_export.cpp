/*
 * Supplies the file dialog's filter and start folder, and exports a page as an ordinary picture.
 * The page is drawn once, then the file name decides between the registry's writer and Qt's.
 * Exceptions end here and become the returned text.
 */
#include "shell/export/page_image_export.h"

#include "shell/qt_pictures.h"

#include "model/document.h"
#include "print/image_export.h"
#include "raster/raster_registry.h"
#include "shell/export/profile_combo.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace vellora {

QString exportImageFilter()
{
    const QString formats = dialogFilter(rasterSaveFilter());
    QStringList patterns;
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString &item : formats.split(QStringLiteral(";;"))) {
        const QRegularExpressionMatch m = inParentheses.match(item);
        if (m.hasMatch())
            patterns << m.captured(1);
    }
    return QObject::tr("All Files (%1)").arg(patterns.join(QLatin1Char(' '))) + QStringLiteral(";;") + formats;
}

QString exportStartFolder(const std::filesystem::path &documents)
{
    // With an error code the test does not throw; a missing or unreadable folder simply counts as
    // no folder.
    std::error_code ec;
    return std::filesystem::is_directory(documents, ec) ? QString::fromStdString(documents.string()) : QDir::homePath();
}

QString exportPageImage(Document &document, int dpi, const QString &fileName)
{
    try {
        // Held until the function is left, so it covers both drawing and writing.
        const Document::UpdateGuard updates(document);
        const Bitmap32 image = renderPageForExport(document, document.currentPageIndex(), dpi);
        // Formats our registry does not save (TIFF, Targa, icons...) go through Qt's writers.
        if (exportFormatSaves(fileName.toStdString()))
            writeExportImage(fileName.toStdString(), image, dpi);
        else
            writePictureWithQt(image, fileName, exportJpegQuality(image.width()));
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace vellora

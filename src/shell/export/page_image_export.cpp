#include "shell/export/page_image_export.h"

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
    std::error_code ec;
    return std::filesystem::is_directory(documents, ec) ? QString::fromStdString(documents.string()) : QDir::homePath();
}

QString exportPageImage(Document &document, int dpi, const QString &fileName)
{
    try {
        const Document::UpdateGuard updates(document);
        const Bitmap32 image = renderPageForExport(document, document.currentPageIndex(), dpi);
        writeExportImage(fileName.toStdString(), image, dpi);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

QString exportPageImageInteractively(QWidget *parent, Document &document, int dpi,
                                     const std::filesystem::path &documents)
{
    QFileDialog dialog(parent, QObject::tr("Export as Image..."), exportStartFolder(documents), exportImageFilter());
    dialog.setObjectName(QStringLiteral("SavePictureDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString fileName = dialog.selectedFiles().constFirst();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = exportPageImage(document, dpi, fileName);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        QMessageBox::warning(parent, QObject::tr("Export as Image..."), error);
        return {};
    }
    return fileName;
}

} // namespace vellora

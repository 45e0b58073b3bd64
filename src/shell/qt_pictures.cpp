/*
 * Carries pictures between Qt and Bitmap32, for files and for the clipboard. Reading goes through
 * bitmapFromImage, which holds the size limit, and writing through imageFromBitmap; an empty
 * picture on one side becomes an empty one on the other. File failures are thrown as Error, while
 * a clipboard without a picture just gives an empty bitmap.
 */
#include "shell/qt_pictures.h"

#include "base/error.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QSaveFile>

#include <cstring>
#include <filesystem>

namespace vellora {

Bitmap32 bitmapFromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The product is taken in 64 bits: 50000 by 50000 is 2.5 billion pixels, more than an int
    // holds.
    if (std::int64_t(argb.width()) * argb.height() > Bitmap32::kMaxPixels)
        throw Error("The picture is too large");
    Bitmap32 out(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out.scanLine(y), argb.constScanLine(y), std::size_t(argb.width()) * 4);
    return out;
}

QImage imageFromBitmap(const Bitmap32 &bitmap)
{
    if (bitmap.isEmpty())
        return {};
    QImage out(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(out.scanLine(y), bitmap.scanLine(y), std::size_t(bitmap.width()) * 4);
    return out;
}

Bitmap32 readPictureWithQt(const QString &path)
{
    const std::string name = path.toStdString();
    const QString shown = QFileInfo(path).fileName();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(name), ec))
        throw Error("The picture \"" + shown.toStdString() + "\" cannot be read: no such file");
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo marked as turned by 90 degrees comes
    // out with width and height exchanged.
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw Error("The picture \"" + shown.toStdString() +
                    "\" cannot be read: " + reader.errorString().toStdString());
    return bitmapFromImage(image);
}

bool qtWritesPictureFile(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix);
}

void writePictureWithQt(const Bitmap32 &bitmap, const QString &path, int jpegQuality)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!qtWritesPictureFile(path))
        throw Error("Cannot save format \"." + suffix.toStdString() + "\"");
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure on
    // the way leaves an existing picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    QImageWriter writer(&file, suffix);
    writer.setQuality(jpegQuality);
    // An empty bitmap becomes a null image, which the writer refuses, so it ends here as an error
    // and not as an empty file.
    if (!writer.write(imageFromBitmap(bitmap))) {
        file.cancelWriting();
        throw Error("Cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
    }
    if (!file.commit())
        throw Error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

Bitmap32 clipboardPicture()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return {};
    return bitmapFromImage(qvariant_cast<QImage>(data->imageData()));
}

} // namespace vellora

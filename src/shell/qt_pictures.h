#pragma once

#include "gfx/bitmap32.h"

#include <QImage>
#include <QString>

namespace vellora {

// A copy of the picture in the raster pack's pixels (not premultiplied ARGB).
[[nodiscard]] Bitmap32 bitmapFromImage(const QImage &image);
// A copy of the bitmap as a Qt image.
[[nodiscard]] QImage imageFromBitmap(const Bitmap32 &bitmap);

// Reads a picture through Qt's image plugins (Targa, icons, the portable bitmap family and
// whatever else is installed). Only regular files are opened. Throws an Error naming the
// file when it cannot be read.
[[nodiscard]] Bitmap32 readPictureWithQt(const QString &path);
// Whether Qt's plugins write files with this name's extension.
[[nodiscard]] bool qtWritesPictureFile(const QString &path);
// Writes through Qt's plugins into a file beside the target, renamed over it when complete.
// Throws an Error when the format cannot be written or writing fails.
void writePictureWithQt(const Bitmap32 &bitmap, const QString &path, int jpegQuality);

// The bitmap or picture on the system clipboard (empty when it holds none).
[[nodiscard]] Bitmap32 clipboardPicture();

} // namespace vellora

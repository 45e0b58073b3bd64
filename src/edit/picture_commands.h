#pragma once

#include <memory>
#include <string>

namespace vellora {

class Bitmap32;
class CropBitmap;
class Document;
class RectangleShape;
class Shape;

// The storage format a decoded picture is kept in: ".jpg", or ".png" when any pixel is not
// fully opaque (a JPEG would lose the transparency).
[[nodiscard]] std::string pictureStorageFormat(const Bitmap32 &picture);

// Whether the raster format registry reads files of this name (by extension).
[[nodiscard]] bool registryReadsPictureFile(const std::string &fileName);

// Reads a picture file into the frame as Add Image does: a ".gif" or ".png" file is kept as
// it is, anything else is decoded through the raster registry and stored in the format
// above; the crop becomes the whole picture. Throws an Error naming the file when it cannot
// be read (the frame is then left without a picture).
void loadPictureFile(CropBitmap &frame, const std::string &fileName);
// A picture decoded elsewhere (a reader outside the registry) into the frame.
void setPicture(CropBitmap &frame, const Bitmap32 &picture);

// ---- Card backgrounds ("tlo") -----------------------------------------------------------
// Makes the shape the current page's background: named "tlo", selectable but fixed, sized to
// the page (0.2 mm larger for a picture, so no paper shows at the cut). An existing
// background is replaced; the new one goes to index 0. Deselects all. Returns the shape.
Shape *placeBackground(Document &document, std::unique_ptr<Shape> background);
// A plain rectangle without outline over the whole page, in the rectangle's own fill.
[[nodiscard]] std::unique_ptr<RectangleShape> makeColorBackground();

// ---- Pictures from the clipboard --------------------------------------------------------
// Adds the picture as a new picture shape at 5 mm, 5 mm with its aspect kept, shrunk to the
// page width or height when larger, as a cropped picture frame. Returns the shape, or null
// (nothing added) when the picture is empty.
Shape *pastePicture(Document &document, const Bitmap32 &picture);

// A plain picture shape just dropped on the page becomes a cropped picture frame showing the
// whole picture, in the same place and at the same index. Returns the frame, or the shape
// itself when it is no plain picture shape.
Shape *framePlainPicture(Document &document, Shape *shape);

} // namespace vellora

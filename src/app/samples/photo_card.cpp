/*
 * Builds a one-page card back to front: page settings first, then the paper background, the side
 * band, the two pictures, the logo and the texts. Small helpers hand each new shape to the
 * document and keep a reference for the remaining set-up, so the references are good only while
 * the document holds the shapes. File pictures and clip-art pass through loadShipped with paths
 * built from the caller's arguments, while the second picture is made in memory.
 */
#include "app/samples/photo_card.h"

#include "app/background_library.h"
#include "app/samples/shipped_files.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/picture/exposed_metafile.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"

namespace vellora {

namespace {

// The reference is taken before the move, because the pointer is empty afterwards.
template <class T>
T &add(Document &doc, std::unique_ptr<T> shape)
{
    T &s = *shape;
    doc.addShape(std::move(shape));
    return s;
}

// The shape joins the document before its font and text are set. Each text starts from the same 10
// x 10 box, whatever its length.
template <class T>
T &placeText(Document &doc, const char *name, float left, float top, const char16_t *text, float height, Color color,
             std::uint8_t style = 0)
{
    auto owned = std::make_unique<T>();
    T &s = *owned;
    s.setName(name);
    s.setBounds(left, top, 10, 10);
    doc.addShape(std::move(owned));
    s.setFontName("Arial");
    s.setFontStyle(style);
    s.setFontHeight(height);
    s.setFontColor(color);
    s.setText(text);
    return s;
}

// The file path must already include the resources folder, although that folder is also passed on
// separately. Bounds are set after loading, so the size given here is applied last.
ExposedMetafile &addClipart(Document &doc, const std::string &resourcesDir, const std::string &file, const char *name,
                            float left, float top, float width, float height)
{
    auto &art = add(doc, std::make_unique<ExposedMetafile>());
    art.setName(name);
    loadShipped(art.resource(), resourcesDir, file);
    art.setBounds(left, top, width, height);
    return art;
}

} // namespace

void buildPhotoCard(Document &doc, const std::string &resourcesDir, const std::string &photoFile)
{
    doc.setDefaultPageWidth(kPhotoCardWidth);
    doc.setDefaultPageHeight(kPhotoCardHeight);
    doc.setPageCount(1);
    doc.page(0)->setName("Front");
    doc.setCurrentPageIndex(0);
    doc.setFontEmbedding(true);
    const std::string backgrounds = resourcesDir + "/backgrounds/", cliparts = resourcesDir + "/cliparts/";
    const Color ink = rgbColor(34, 44, 70), accent = rgbColor(176, 78, 44);

    auto &background = add(doc, std::make_unique<BitmapShape>());
    background.setName("tlo");
    loadShipped(background.resource(), resourcesDir, backgrounds + "texture-paper.jpg");
    background.setBounds(0, 0, kPhotoCardWidth, kPhotoCardHeight);

    auto band = std::make_unique<RectangleShape>();
    band->setName("band");
    // At 42 mm the band leaves 4 mm on either side of the two pictures, which start at x = 4 and
    // are 34 mm wide.
    band->setBounds(0, 0, 42, kPhotoCardHeight);
    band->setFillColor(rgbColor(34, 44, 70));
    band->setUseOutline(false);
    add(doc, std::move(band));

    // The photograph: a landscape frame showing the sun over the lake.
    auto &photo = add(doc, std::make_unique<CropBitmap>());
    photo.setName("photo");
    photo.setAdaptAspectToImage(false);
    photo.setBounds(4, 4, 34, 26);
    loadShipped(photo.resource(), resourcesDir, photoFile);
    // Edges in photo pixels, inside the 3000 x 2000 sample: 1800 x 1377, or about 1.307, matches
    // the 34 x 26 frame. Change the frame's proportions and this rectangle has to follow, or the
    // picture is no longer cut to the same shape.
    photo.setCropRect({1150, 420, 2950, 1797});

    // A second picture in a picture frame, fitted to the picture's aspect.
    auto &frame = add(doc, std::make_unique<SnapBitmap>());
    frame.setName("frame");
    frame.setBounds(4, 33, 34, 18);
    // The index depends on the order of the background list, which needs at least seven entries.
    const Bitmap32 picture = backgroundPieces()[6].make(360, 180); // the coral dots
    frame.resource().setBitmapNamed(&picture, ".png");

    auto &logo = addClipart(doc, resourcesDir, cliparts + "logos/mountain.emf", "logo", 66, 4, 15, 15);
    logo.setBrush({ink, 0});
    logo.setOverrideBrush(true);

    placeText<TextShape>(doc, "name", 46, 20, u"Mira Calloway", 4.4f, ink, fsBold);
    placeText<TextShape>(doc, "title", 46, 26.5f, u"Landscape Photographer", 2.6f, accent, fsItalic);
    const struct {
        const char *file;
        const char16_t *text;
    } lines[] = {{"contact/telephone.emf", u"+44 1632 960 418"},
                 {"contact/email.emf", u"mira@calloway.example"},
                 {"contact/web.emf", u"www.calloway.example"},
                 {"contact/location.emf", u"2 Quay Street, Kestrel Bay"}};
    float y = 34;
    for (const auto &line : lines) {
        // Rows start at 34, 38.6, 43.2 and 47.8, so the last icon ends at 50.8 on the 55 mm page.
        addClipart(doc, resourcesDir, cliparts + line.file, "icon", 46, y, 3, 3);
        placeText<TextShape>(doc, "contact", 50.5f, y - 0.1f, line.text, 2.3f, ink);
        y += 4.6f;
    }
    doc.clearSelection();
}

} // namespace vellora

/*
 * Draws a sample page of polygon shapes and provides the logo that other cards reuse. Both
 * functions create shapes through one helper, which fixes name, bounds, angle and fill before the
 * document takes ownership; outline and transparency are adjusted afterwards through the returned
 * reference. The logo is built by selecting its parts and grouping them, so it replaces the
 * document's current selection.
 */
#include "app/samples/polygon_card.h"

#include "model/document.h"
#include "model/page.h"
#include "shapes/group_shape.h"
#include "shapes/polygon_shape_kinds.h"

namespace vellora {

namespace {

// The angle is in degrees and defaults to unturned. The outline is left as the shape's own
// default, so callers that want none must switch it off.
template <class T>
T &place(Document &doc, const char *name, float left, float top, float width, float height, Color fill, float angle = 0)
{
    auto owned = std::make_unique<T>();
    T &s = *owned;
    s.setName(name);
    s.setDocBounds(left, top, width, height, angle);
    s.setFillColor(fill);
    doc.addShape(std::move(owned));
    return s;
}

} // namespace

// Whatever the caller had selected is lost. The returned group belongs to the document.
GroupShape &addPolygonLogo(Document &doc, float left, float top)
{
    // The parts below are written for a logo at (8, 7), and these offsets move them together: a
    // call with (9, 17) gives 1 and 10, putting the disc at (9, 17).
    const float dx = left - 8, dy = top - 7;
    // A disc behind a star and a small ring, grouped and turned a little.
    auto &disc = place<EllipseShape>(doc, "logo disc", 8 + dx, 7 + dy, 22, 22, rgbColor(40, 60, 110));
    disc.setUseOutline(false);
    auto &star = place<StarShape>(doc, "logo star", 10 + dx, 10 + dy, 18, 16, rgbColor(250, 200, 40));
    star.setOutlineWidth(0.4f);
    star.setOutlineColor(rgbColor(180, 90, 20));
    star.setStarInner(55);
    // Disc, star and ring share one centre, (19, 18) before the offsets; keep it when resizing a
    // part.
    auto &ring = place<EllipseShape>(doc, "logo ring", 16 + dx, 15 + dy, 6, 6, rgbColor(255, 255, 255));
    ring.setFillAlpha(180);
    ring.setOutlineWidth(0);
    auto owned = std::make_unique<GroupShape>();
    GroupShape &logo = *owned;
    logo.setName("logo");
    doc.addShape(std::move(owned));
    // Grouping works on the selection, so it is emptied first to keep other shapes out of the
    // logo.
    doc.clearSelection();
    // The casts give the list one element type, which it needs because the parts are of different
    // classes.
    for (Shape *s : {static_cast<Shape *>(&disc), static_cast<Shape *>(&star), static_cast<Shape *>(&ring)})
        s->select(true);
    groupSelected(doc, logo);
    // Set after grouping, so the turn applies to the logo as a whole.
    logo.setDocAngle(-10);
    return logo;
}

void buildPolygonCard(Document &doc)
{
    doc.setDefaultPageWidth(kPolygonCardWidth);
    doc.setDefaultPageHeight(kPolygonCardHeight);
    doc.setPageCount(1);
    Page &page = *doc.page(0);
    page.setName("Polygons");
    doc.setCurrentPageIndex(0);

    auto &back = place<RectangleShape>(doc, "background", 0, 0, 85, 55, rgbColor(246, 241, 228));
    back.setUseOutline(false);
    auto &frame = place<RoundRectShape>(doc, "frame", 3, 3, 79, 49, rgbColor(255, 255, 255));
    frame.setUseFill(false);
    frame.setOutlineWidth(0.8f);
    frame.setOutlineColor(rgbColor(40, 60, 110));
    frame.setCornerWidth(5);
    frame.setCornerHeight(5);

    // A band of translucent circles across the lower half.
    for (int i = 0; i < 8; ++i) {
        // Circles 11 mm wide at steps of 8.5 overlap by 2.5 across, and their tops cycle through
        // 30, 34 and 38. Red ends at 200 and blue at 115, so the byte casts lose nothing; many
        // more circles would overflow them.
        auto &c = place<EllipseShape>(doc, "bubble", 8.0f + 8.5f * i, 30.0f + (i % 3) * 4.0f, 11, 11,
                                      rgbColor(std::uint8_t(60 + 20 * i), 120, std::uint8_t(220 - 15 * i)));
        c.setFillAlpha(110 + 10 * i);
        c.setOutlineWidth(0.3f);
        c.setOutlineColor(rgbColor(30, 30, 60));
    }
    // Turned squares and triangles along the top.
    for (int i = 0; i < 6; ++i) {
        auto &r = place<RectangleShape>(doc, "tile", 38.0f + 7 * i, 8, 5, 5,
                                        rgbColor(220, std::uint8_t(90 + 25 * i), 40), 12.0f * i);
        r.setOutlineWidth(0.2f);
    }
    for (int i = 0; i < 4; ++i) {
        // The peaks turn the opposite way to the tiles, from 0 to -24 degrees.
        auto &t = place<TriangleShape>(doc, "peak", 40.0f + 9 * i, 17, 7, 6,
                                       rgbColor(60, std::uint8_t(150 + 20 * i), 90), -8.0f * i);
        t.setFillAlpha(200);
        t.setOutlineWidth(0);
    }
    auto &dashed = place<RoundRectShape>(doc, "dashed", 37, 5, 44, 20, rgbColor(0, 0, 0));
    dashed.setUseFill(false);
    dashed.setUseStipple(true);
    dashed.setOutlineWidth(0);
    dashed.setStippleSize(1.5f);
    // From here the corner values are percentages, unlike the millimetres used for the frame
    // above.
    dashed.setCornersArePercentage(true);
    dashed.setCornerWidth(20);
    dashed.setCornerHeight(40);
    // Before turning, the box runs from 50 to 90, past the page's right edge at 85.
    auto &sash = place<RectangleShape>(doc, "sash", 50, 44, 40, 4, rgbColor(200, 40, 60), -20);
    sash.setFillAlpha(150);
    sash.setUseOutline(false);
    auto &wave = place<PolygonShape>(doc, "wave", 6, 46, 30, 5, rgbColor(40, 60, 110));
    wave.setStorePoints(true);
    wave.setClosed(false);
    wave.setUseFill(false);
    wave.setOutlineWidth(0.6f);
    wave.setOutlineColor(rgbColor(40, 60, 110));
    wave.clearPoints();
    // Thirteen points zigzag over the 30 x 5 box: even ones at 0, odd ones at 5, with x running
    // from 0 to 30.
    for (int i = 0; i <= 12; ++i)
        wave.addPoint(2.5f * i, (i % 2) ? 5.0f : 0.0f);

    for (int i = 0; i < 3; ++i) {
        auto &spark =
            place<StarShape>(doc, "spark", 64.0f + 6 * i, 35.0f - 2 * i, 5, 5, rgbColor(250, 170, 30), 15.0f * i);
        spark.setFillAlpha(160 + 40 * i);
        spark.setOutlineWidth(0.15f);
        spark.setStarRamiona(float(4 + i));
    }

    auto &halo = place<EllipseShape>(doc, "halo", 66, 25, 16, 8, rgbColor(0, 0, 0), 15);
    halo.setUseFill(false);
    halo.setOutlineWidth(0);
    halo.setOutlineColor(rgbColor(120, 60, 20));

    addPolygonLogo(doc, 8, 7);
    // The logo's grouping works through the selection, so it is cleared once more at the end.
    doc.clearSelection();
}

} // namespace vellora

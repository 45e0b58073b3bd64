// The polygon sample card at 600 DPI: our page rendering against cairo drawing the same
// geometry (the same contours, colours, widths, alphas and turns) into a bitmap of the
// same size.
#include "app/samples/polygon_card.h"
#include "base/rounding.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/polygon_shape_kinds.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <vector>

namespace {

using namespace vellora;

// Pixels per millimetre at 600 DPI. Both benchmarks scale by this one value, so the page bitmap
// and the cairo surface show the geometry at the same size.
const float kDpm = float(dpiToDpm(600));

// One shape as cairo draws it: contours already in page pixels.
struct CairoShape {
    // Finished points: the shape's turn and the scale to pixels are already in them, so cairo
    // draws under its default matrix.
    std::vector<std::vector<DocPoint>> contours;
    bool closed = true;
    bool fill = false;
    double fr = 0, fg = 0, fb = 0, fa = 1;
    bool outline = false;
    double width = 0; // pixels; 0 is a one-pixel edge
    // The underscore is needed because "or" is an operator word in C++.
    double or_ = 0, og = 0, ob = 0;
    bool stipple = false;
    // Length in pixels of one dash and also of one gap, so a full period is twice this.
    double dash = 0;
};

// The colour is resolved before it is split, so the channels come from the final RGB value. Cairo
// wants 0 to 1: 255 gives 1.0 and 51 gives 0.2.
void channels(Color c, double &r, double &g, double &b)
{
    c = resolveColor(c);
    r = redOf(c) / 255.0;
    g = greenOf(c) / 255.0;
    b = blueOf(c) / 255.0;
}

// Walks the shape tree depth first, a parent before its children, and appends in that order. The
// cairo loop paints in list order, so later entries cover earlier ones. A shape that is no polygon
// adds nothing itself, but its children are still visited.
void collect(const Shape &shape, std::vector<CairoShape> &out)
{
    if (const auto *p = dynamic_cast<const PolygonShape *>(&shape)) {
        CairoShape c;
        for (const auto &contour : p->contours()) {
            auto &pixels = c.contours.emplace_back();
            for (const DocPoint &pt : contour) {
                const DocPoint d = p->localToDoc(pt);
                pixels.push_back({d.x * kDpm, d.y * kDpm});
            }
        }
        c.closed = p->isClosed();
        c.fill = p->useFill();
        channels(p->fillColor(), c.fr, c.fg, c.fb);
        c.fa = std::clamp(p->fillAlpha(), 0, 255) / 255.0;
        // A zero-width outline is left out when the shape is stippled, because the stipple pass
        // draws a one-pixel edge there anyway. Without a stipple it stays and is drawn one pixel
        // wide.
        c.outline = p->useOutline() && !(p->outlineWidth() == 0 && p->useStipple());
        c.width = p->outlineWidth() * kDpm;
        channels(p->outlineColor(), c.or_, c.og, c.ob);
        c.stipple = p->useStipple();
        // Half the stipple size goes to the black dash and half to the white gap, so one period is
        // the whole stipple size.
        c.dash = p->stippleSize() * kDpm / 2;
        out.push_back(std::move(c));
    }
    for (int i = 0; i < shape.childCount(); ++i)
        collect(*shape.child(i), out);
}

// Built and rendered once, then shared by both benchmarks, since the library may call a benchmark
// function several times. The render has to come before collect() reads the contours, or cairo
// would get other point counts than the page rendering uses.
Document &card()
{
    static Document doc;
    static bool built = false;
    if (!built) {
        buildPolygonCard(doc);
        doc.renderPage(0, kDpm, dtPrinter); // contours take their 600 DPI point counts
        built = true;
    }
    return doc;
}

void BM_RenderPolygonCard600(benchmark::State &state)
{
    // Fetched before the loop, so building the card and its first rendering stay outside the
    // timing.
    Document &doc = card();
    for (auto _ : state) {
        doc.page(0)->freeCaches(); // every turned or translucent shape is rasterised anew
        Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        benchmark::DoNotOptimize(page.scanLine(0));
    }
    // A fixed number, while the cairo benchmark reports how many shapes it collected. If the
    // sample card changes, this has to be changed with it.
    state.counters["polygons"] = 30;
}
BENCHMARK(BM_RenderPolygonCard600)->Unit(benchmark::kMillisecond);

// Replaces cairo's current path by the contours of one shape and paints nothing. Open contours get
// no closing line, so a stroke leaves their ends apart; a fill still treats them as closed.
void path(cairo_t *cr, const CairoShape &s)
{
    cairo_new_path(cr);
    for (const auto &contour : s.contours) {
        // An empty contour has no first point to move to.
        if (contour.empty())
            continue;
        cairo_move_to(cr, contour[0].x, contour[0].y);
        for (std::size_t i = 1; i < contour.size(); ++i)
            cairo_line_to(cr, contour[i].x, contour[i].y);
        if (s.closed)
            cairo_close_path(cr);
    }
}

void BM_CairoPolygonCard600(benchmark::State &state)
{
    // The conversion to pixels is done once, ahead of the loop, so cairo is timed on its drawing
    // alone.
    std::vector<CairoShape> shapes;
    collect(*card().page(0), shapes);
    const int w = roundEven32(kPolygonCardWidth * kDpm), h = roundEven32(kPolygonCardHeight * kDpm);
    for (auto _ : state) {
        // Surface and context are made and destroyed in every pass, as renderPage also hands back
        // a bitmap per pass.
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t *cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (const CairoShape &s : shapes) {
            path(cr, s);
            if (s.fill) {
                // With the even-odd rule a contour lying inside another one leaves a hole,
                // whichever way the two run.
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_set_source_rgba(cr, s.fr, s.fg, s.fb, s.fa);
                // The preserve variants keep the path, so fill, outline and stipple can all use
                // the one built by path().
                cairo_fill_preserve(cr);
            }
            if (s.outline && s.width >= 0) {
                // Width 0 stands for a one-pixel edge, but cairo would draw nothing with a line
                // width of 0.
                cairo_set_line_width(cr, s.width > 0 ? s.width : 1.0);
                cairo_set_source_rgb(cr, s.or_, s.og, s.ob);
                cairo_stroke_preserve(cr);
            }
            if (s.stipple) {
                // A solid white line goes down first and black dashes over it, so the gaps show
                // white and not whatever lies below.
                cairo_set_line_width(cr, 1.0);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_stroke_preserve(cr);
                const double dashes[] = {s.dash, s.dash};
                cairo_set_dash(cr, dashes, 2, 0);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke_preserve(cr);
                // The dash pattern stays in the context until it is changed; without this reset
                // the next shape's outline would come out dashed.
                cairo_set_dash(cr, nullptr, 0, 0);
            }
            cairo_new_path(cr);
        }
        // Cairo requires a flush before the surface's pixels are read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    state.counters["polygons"] = double(shapes.size());
}
BENCHMARK(BM_CairoPolygonCard600)->Unit(benchmark::kMillisecond);

} // namespace

#pragma once

#include "gfx/bitmap32.h"
#include "print/sheet_layout.h"

#include <functional>
#include <vector>

namespace vellora::print {

class PdfWriter;

// A built sheet taken apart for output: each distinct card raster once, where every
// visible card goes, and the cut marks as lines and frames.
struct SheetPicture {
    struct Placement {
        int raster;  // index into rasters
        DocRect box; // millimetres on the sheet
    };
    struct Frame {
        DocRect rect;
        float width;
        Color color;
    };
    struct Line {
        DocPoint from, to;
        float width;
        Color color;
    };
    float width = 0; // the sheet in millimetres
    float height = 0;
    float dpm = 0;
    std::vector<Bitmap32> rasters;
    std::vector<Placement> cards;
    std::vector<Line> lines;
    std::vector<Frame> frames;
};

// Renders the cards of a sheet page at dpm: copies with the same content are drawn once.
[[nodiscard]] SheetPicture captureSheet(Page &sheet, float dpm);

// The sheet as one bitmap at the picture's resolution on white paper.
[[nodiscard]] Bitmap32 composeSheet(const SheetPicture &picture);

// The sheet as one PDF page: card rasters by reference, marks as vector strokes.
void addSheetToPdf(PdfWriter &pdf, const SheetPicture &picture);

// A single card raster as one PDF page of the card's size; with a bleed the trim and
// bleed boxes are set.
void addCardToPdf(PdfWriter &pdf, int image, float width, float height, float bleed);

// The pixel rectangle a box in millimetres covers at a resolution (corners rounded).
[[nodiscard]] PixelRect pixelBox(const DocRect &box, float dpm);

// Renders a page (a card) alone at a resolution on its page colour, not through its cache.
[[nodiscard]] Bitmap32 renderCard(Page &card, float dpm, StretchFilter filter = sfLinear);

} // namespace vellora::print

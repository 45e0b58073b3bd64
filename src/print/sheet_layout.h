#pragma once

#include "base/geometry.h"
#include "model/value_types.h"
#include "print/paper_database.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {
class Document;
class Page;
} // namespace vellora

namespace vellora::print {

// A paper the layouts name, in millimetres (portrait).
struct PaperSize {
    std::string_view name;
    float width;
    float height;
};

// "A3", "A4", "A5", "Letter", "SRA3", in the order of the paper list.
[[nodiscard]] const std::vector<PaperSize> &paperSizes();

// The sheet a layout prints on: its paper (width4 x height3 for "Single" and "unknown"),
// exchanged when it is used in landscape, each side rounded to 0.1 mm. A PAPER value that
// names no paper gives PaperError.
struct SheetSize {
    float width;
    float height;
};
[[nodiscard]] SheetSize sheetSize(const PaperLayout &layout);

// The grid of cards on one side of a sheet and the sheet margins the cut marks start from.
struct SheetGrid {
    SheetSize paper{};
    float cardWidth = 0; // the card page, bleed included
    float cardHeight = 0;
    float bleed = 0;
    int columns = 1;
    int rows = 1;
    float marginLeft = 0;
    float marginTop = 0;
    float marginRight = 0;
    float marginBottom = 0;
    // DocLeft and DocTop of every card, row by row, left to right (card n at index n - 1).
    std::vector<DocPoint> cards;
};

inline constexpr int kMaxSheetCards = 2500;

// side 0 is the front (MLEFT, MTOP), 1 the back (BLEFT, BTOP); width and height are the
// card page's, bleed the bleed on every side. More than kMaxSheetCards cards give PaperError.
[[nodiscard]] SheetGrid computeSheetGrid(const PaperLayout &layout, int side, float width, float height, float bleed);

// The three kinds of cut marks: 5 mm marks stopping 1 mm outside the grid (type 1), the
// same with a trim box round every card (type 2), 8 mm marks reaching 2 mm into it (type 3).
enum class CutMarkType : int { Type1 = 1, Type2 = 2, Type3 = 3 };

struct MarkLine {
    DocPoint from;
    DocPoint to;
};

struct CutMarks {
    std::vector<MarkLine> lines;
    std::vector<DocRect> trimBoxes;
};

// The marks of one card (index n - 1 of the grid).
[[nodiscard]] CutMarks cardCutMarks(const SheetGrid &grid, int cardIndex, CutMarkType type);

inline constexpr float kCutMarkWidth = 0.1f;
// The text that asks for a card number.
inline constexpr std::u16string_view kNumberText = u"0000";

// How a sheet is built from a card.
struct SheetOptions {
    int side = 0;
    // Back sheet only: place each back card behind its own front card for a duplex printer
    // turning the paper over flipEdge, instead of at the layout's back margins.
    bool backsBehindFronts = false;
    int flipEdge = 0; // FlipEdge: 0 long, 1 short
    bool cutMarks = false; // draw marks (front sheet only)
    CutMarkType markType = CutMarkType::Type1;
    Color markColor = rgbColor(0, 0, 0);
    float bleed = 0;
    // The card map: false switches card n (index n - 1) off. Missing entries are on.
    std::vector<bool> enabled;
    // Asked once for every "0000" text of the card: the first number to print. Nothing
    // (or no function) keeps 1.
    std::function<std::optional<int>()> askStartNumber;
    // After every card: cards placed and their total. False stops the build.
    std::function<bool(int done, int total)> progress;
};

struct BuiltSheet {
    SheetGrid grid;
    int firstNumber = 0; // 0: the card has no number text
    bool complete = true;
};

// Fills a page of the preview document with the sheet of one side: the page takes the
// paper's size, every card is a copy of the card document's page (named "crx" and its
// number, drawn through its cached raster, hidden when switched off), numbered cards get
// their number, and the front sheet gets its cut marks as line and rectangle shapes.
BuiltSheet buildSheet(Document &card, Page &sheet, const PaperLayout &layout, const SheetOptions &options);

// True when page 1 of the card holds a shape, so a back sheet is made.
[[nodiscard]] bool hasBackSide(Document &card);

// The copies of the card on a sheet (children named "crx" + number), in card order.
[[nodiscard]] std::vector<Page *> sheetCards(Page &sheet);
// Shows or hides card n (1-based) on a sheet.
void setCardEnabled(Page &sheet, int number, bool enabled);

} // namespace vellora::print

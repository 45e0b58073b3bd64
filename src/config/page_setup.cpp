/*
 * Shows millimetre lengths in the chosen unit and carries card size, bleed and paper between a
 * CardSetup and a Document. Lengths are stored in millimetres; units matter only for display.
 * After loading, takeBleed() has to run before takeCardSize(), which subtracts the bleed from the
 * page size; rebuildPageSize() adds it back. The paper items take another path: loadCardDocument()
 * collects them while the file loads, and takeIndexItems() copies them into a setup.
 */
#include "config/page_setup.h"

#include "base/number_text.h"
#include "model/document.h"
#include "model/page.h"
#include "model/shape.h"
#include "model/vlx_file.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// unitInfo() uses the enumerator as the index, so the rows must keep the order of DisplayUnit.
constexpr UnitInfo kUnits[] = {
    {DisplayUnit::Millimetre, 1.0f, 2, 5.0f, 0.5f, 1.0f},
    {DisplayUnit::Centimetre, 10.0f, 2, 0.5f, 0.05f, 0.1f},
    {DisplayUnit::Inch, 25.4f, 3, 0.2f, 0.0125f, 0.025f},
};

// Decimal rounding, half to even, of a value that came from a short decimal: the scaled value
// is first cleaned of binary noise so 0.125 rounds as the decimal it stands for.
double roundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::round(value * scale * 1e6) / 1e6;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    double result = floor;
    // With two decimals 0.125 scales to 12.5 and stays at the even 12, giving 0.12, while 0.135
    // scales to 13.5 and goes up to 14, giving 0.14. As floor rounds downwards, -0.125 gives -0.12
    // in the same way.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0))
        result += 1;
    return result / scale;
}

std::string shortText(double value, int decimals, char separator)
{
    std::string text = generalText(roundHalfEven(value, decimals)).str();
    if (separator != '.')
        std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

bool isBackground(const Shape &shape) { return shape.name() == "tlo"; }

} // namespace

const UnitInfo &unitInfo(DisplayUnit unit) { return kUnits[static_cast<int>(unit)]; }

double toUnit(double millimetres, DisplayUnit unit)
{
    const UnitInfo &u = unitInfo(unit);
    return roundHalfEven(millimetres / u.factor, u.decimals);
}

std::string unitText(double millimetres, DisplayUnit unit, char separator)
{
    const UnitInfo &u = unitInfo(unit);
    return shortText(millimetres / u.factor, u.decimals, separator);
}

std::string CardSetup::sizeLabel(DisplayUnit unit, char separator, const std::string &paperName) const
{
    const UnitInfo &u = unitInfo(unit);
    const double bleedBox = bleed / u.factor;
    // The card size is rounded, the bleed is not: 90 mm with 3 mm bleed in inches is 3.543 plus
    // about 0.236. The four extra decimals used for the text below keep the bleed's digits.
    const double w = toUnit(cardWidth, unit) + 2 * bleedBox;
    const double h = toUnit(cardHeight, unit) + 2 * bleedBox;
    const char *widthSuffix = unit == DisplayUnit::Millimetre   ? "mm x "
                              : unit == DisplayUnit::Centimetre ? "cm x "
                                                                : "\" x ";
    const char *heightSuffix = unit == DisplayUnit::Millimetre ? "mm" : unit == DisplayUnit::Centimetre ? "cm" : "\"";
    std::string text =
        shortText(w, u.decimals + 4, separator) + widthSuffix + shortText(h, u.decimals + 4, separator) + heightSuffix;
    if (!paperVendor.empty() && paperVendor != "Standard" && !paperName.empty())
        text += "  ( " + paperName + " )";
    return text;
}

std::string CardSetup::standardPaperLabel(DisplayUnit unit) const
{
    // The unit gives only the number of decimals; the lengths stay in millimetres. A 90 by 50.8
    // card with 2 mm bleed gives "Standard 94x54,8".
    const int decimals = unitInfo(unit).decimals;
    return "Standard " + shortText(cardWidth + 2 * bleed, decimals, ',') + "x" +
           shortText(cardHeight + 2 * bleed, decimals, ',');
}

void CardSetup::storeBleed(Document &document) const
{
    // A document with a single page has nowhere to keep the bleed, so nothing is stored.
    if (Page *back = document.pageCount() > 1 ? document.page(1) : nullptr)
        back->setMarginLeft(bleed);
}

void CardSetup::takeBleed(Document &document)
{
    // Reset first, so a document without a second page does not inherit the previous card's bleed.
    bleed = 0;
    Page *back = document.pageCount() > 1 ? document.page(1) : nullptr;
    if (!back)
        return;
    const float stored = back->marginLeft();
    // A margin of 5 is kept; 5.1, a negative one or NaN becomes 0.
    bleed = std::isfinite(stored) && stored >= 0 && stored <= kMaxBleed ? stored : 0;
    // The margin only carries the bleed through the file. Once it is zeroed, a second call on the
    // same document gives 0.
    back->setMarginLeft(0);
}

void CardSetup::writeIndexItems(XmlElement &root) const
{
    // Written whatever their value, so a reader of any age finds them.
    root.writeString("ShowBleeds", showBleeds ? "TAK" : "NIE", {});
    root.writeString("PaperVendor", paperVendor, {});
    root.writeString("PaperModel", paperModel, {});
}

void CardSetup::readIndexItems(const XmlElement &root)
{
    showBleeds = root.readString("ShowBleeds", "NIE") == "TAK";
    paperVendor = root.readString("PaperVendor", "");
    paperModel = root.readString("PaperModel", "");
}

void CardSetup::takeIndexItems(const std::optional<CardSetup> &read)
{
    // Cleared before the test so that the previous card's paper does not stay when the file names
    // none.
    paperVendor.clear();
    paperModel.clear();
    if (!read)
        return;
    showBleeds = read->showBleeds;
    paperVendor = read->paperVendor;
    paperModel = read->paperModel;
}

void CardSetup::takeCardSize(const Document &document)
{
    const float w = document.pageWidth() - 2 * bleed;
    const float h = document.pageHeight() - 2 * bleed;
    // Both sides must be positive or neither is taken: a page 8 wide with 5 bleed would give -2,
    // so the former card size stays.
    if (w > 0 && h > 0) {
        cardWidth = w;
        cardHeight = h;
    }
}

void CardSetup::rebuildPageSize(Document &document) const
{
    document.beginUpdate();
    const float w = cardWidth + 2 * bleed;
    const float h = cardHeight + 2 * bleed;
    document.setDefaultPageWidth(w);
    document.setDefaultPageHeight(h);
    // Only the first two pages are resized; any further ones keep their size.
    for (int i = 0; i < std::min(document.pageCount(), 2); ++i)
        if (Page *p = document.page(i)) {
            p->ensureLoaded();
            p->setSize(w, h);
        }
    // The outlines below are deleted through the selection, so it must start empty, or shapes
    // selected earlier would be deleted with them.
    document.clearSelection();
    Page *current = document.currentPage();
    if (current) {
        for (int i = 0; i < document.shapeCount(); ++i) {
            Shape &s = *document.shape(i);
            if (isBackground(s)) {
                // A bitmap background gets 0.2 mm more each way: on a 94 by 54.8 page it measures
                // 94.2 by 55.
                const bool picture = s.className().find("Bitmap") != std::string_view::npos;
                s.setBoundsKeepAngle(0, 0, picture ? w + 0.2f : w, picture ? h + 0.2f : h);
            }
        }
        for (int i = 0; i < document.shapeCount(); ++i) {
            Shape &s = *document.shape(i);
            if (s.name() == "obwd" || s.name() == "obwdnow") {
                s.setAllowSelect(true);
                s.select(true);
            }
        }
        // Deleting after the loop keeps the shape indexes steady while they are walked.
        document.deleteSelection();
    }
    document.clearSelection();
    document.endUpdate();
}

CardDocument loadCardDocument(const std::filesystem::path &file)
{
    CardDocument card;
    card.document = std::make_unique<Document>();
    // Connected before the load, which raises the signal. If it is never raised, indexItems stays
    // without a value, which takeIndexItems() reads as no paper.
    card.document->onLoadAdditionalInfo.connect([&card](XmlElement &root) {
        card.indexItems.emplace();
        card.indexItems->readIndexItems(root);
    });
    loadVlxFile(*card.document, file);
    // The handler refers to the local `card`, so it must not stay connected to a document that
    // outlives this function.
    card.document->onLoadAdditionalInfo.disconnectAll();
    // A negative index means no page is current, and the first one is chosen.
    if (card.document->currentPageIndex() < 0)
        card.document->setCurrentPageIndex(0);
    return card;
}

} // namespace vellora

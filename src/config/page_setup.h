#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vellora {

class Document;
class XmlElement;

// The units the editor shows lengths in.
enum class DisplayUnit { Millimetre, Centimetre, Inch };

struct UnitInfo {
    DisplayUnit unit;
    float factor;    // millimetres per unit
    int decimals;    // shown digits after the separator
    float bleedMax;  // the bleed box's maximum, in the unit
    float bleedStep; // the bleed box's step, in the unit
    float panelStep; // the step of position and size boxes, in the unit
};

[[nodiscard]] const UnitInfo &unitInfo(DisplayUnit unit);

// A length in millimetres in the unit, rounded to the unit's decimals (half to even).
[[nodiscard]] double toUnit(double millimetres, DisplayUnit unit);
// The same as shortest text, with `separator` as the decimal separator: "94", "54.8".
[[nodiscard]] std::string unitText(double millimetres, DisplayUnit unit, char separator = '.');

// The card as the editor knows it beside the document: its size without bleed, the bleed
// on every side, the paper it was made for and whether the bleed frame shows.
struct CardSetup {
    float cardWidth = 90; // millimetres
    float cardHeight = 50.8f;
    float bleed = 0; // millimetres, 0 to 5
    std::string paperVendor;
    std::string paperModel;
    bool showBleeds = false;

    static constexpr float kMaxBleed = 5;

    // "Current size :" text: the page size (card plus twice the bleed) in the unit with its
    // suffixes, and the paper's name in brackets when it comes from a vendor other than
    // "Standard".
    [[nodiscard]] std::string sizeLabel(DisplayUnit unit, char separator, const std::string &paperName = {}) const;
    // "Standard 90x50,8": the page size in millimetres with commas, for cards of no vendor.
    [[nodiscard]] std::string standardPaperLabel(DisplayUnit unit) const;

    // The bleed travels in the file as page 1's own left margin. Storing it takes page 1 out
    // of default mode; taking it accepts 5 mm at most (more reads as 0) and zeroes the margin.
    void storeBleed(Document &document) const;
    void takeBleed(Document &document);

    // The three items the editor keeps in "Index.xml": ShowBleeds ("TAK" / "NIE"),
    // PaperVendor and PaperModel.
    void writeIndexItems(XmlElement &root) const;
    void readIndexItems(const XmlElement &root);
    // Those three items as a file gave them (see CardDocument): without them, no vendor and
    // no paper, and the bleed frame as it was.
    void takeIndexItems(const std::optional<CardSetup> &read);

    // After loading: the card size is the page size less the bleed.
    void takeCardSize(const Document &document);
    // Sizes both sides and the default page to card plus bleed, fits a background ("tlo") to
    // the page and removes the card outlines ("obwd", "obwdnow") of the current page.
    void rebuildPageSize(Document &document) const;
};

// A card file read into a fresh document whose current page is set, with the three items of
// "Index.xml" when the file has them (the rest of `indexItems` is a default setup's).
struct CardDocument {
    std::unique_ptr<Document> document;
    std::optional<CardSetup> indexItems;
};
// Throws what loading the file throws.
[[nodiscard]] CardDocument loadCardDocument(const std::filesystem::path &file);

} // namespace vellora

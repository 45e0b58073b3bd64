/*
 * Fills a card's linked shapes from contact records and lays the results out as sheets in a PDF.
 * readMergeRecords turns a contact source into field-to-value maps, and mergeToPdf consumes them.
 * The card is split into one fixed image, rendered before the first record, and a transparent
 * layer per record that coveredRect and crop cut down to its content. The merge works on the
 * card's own shapes, switching their visibility and overwriting their content, so records have to
 * be rendered one after another.
 */
#include "print/merge.h"

#include "data/contacts.h"
#include "data/database.h"
#include "data/vcard.h"

#include "data/csv.h"
#include "model/document.h"
#include "model/page.h"
#include "print/band_output.h"
#include "print/linked_fields.h"
#include "print/pdf_writer.h"
#include "print/sheet_render.h"

#include <algorithm>
#include <cctype>

namespace vellora::print {

namespace {

// The result keeps its dot. The lambda takes an unsigned char because std::tolower is undefined
// for the negative values a plain char can hold.
std::string lowerExtension(const std::filesystem::path &path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

std::vector<MergeRecord> readCsvRecords(const std::filesystem::path &path)
{
    const data::CsvFile csv = data::CsvFile::read(path);
    // Pairs a column index with the contact field's own spelling, so the header is resolved once
    // for all rows. Where two headers name one field, the later column overwrites the earlier one.
    std::vector<std::pair<std::size_t, std::string>> columns;
    for (std::size_t i = 0; i < csv.header().size(); ++i)
        if (const ContactField *f = fieldByName(csv.header()[i]))
            columns.emplace_back(i, std::string(f->field));
    if (columns.empty())
        throw PaperError("No column of \"" + path.filename().string() + "\" names a contact field");
    std::vector<MergeRecord> records;
    records.reserve(csv.rowCount());
    for (std::size_t row = 0; row < csv.rowCount(); ++row) {
        MergeRecord record;
        for (const auto &[column, field] : columns)
            record[field] = csv.cell(row, column);
        records.push_back(std::move(record));
    }
    return records;
}

// The smallest rectangle holding every pixel that is not fully transparent.
PixelRect coveredRect(const Bitmap32 &bitmap)
{
    // The bounds start inside out, so the first covered row sets them; right and bottom are
    // exclusive. A single pixel at (10, 20) gives 10, 20, 11, 21.
    int left = bitmap.width(), top = bitmap.height(), right = 0, bottom = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        const Color32 *row = bitmap.scanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < bitmap.width(); ++x)
            if (row[x] >> 24) {
                first = x;
                break;
            }
        if (first < 0)
            continue;
        // Stops at first, which is known to be covered, so last is set whenever this loop runs.
        for (int x = bitmap.width() - 1; x >= first; --x)
            if (row[x] >> 24) {
                last = x;
                break;
            }
        left = std::min(left, first);
        right = std::max(right, last + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    // right stays 0 when no pixel was found, and a found pixel makes it greater than left, so this
    // test settles the height too.
    return right > left ? PixelRect{left, top, right, bottom} : PixelRect{};
}

// r must lie inside the bitmap, as coveredRect's results do: the rows are copied without a bounds
// check.
Bitmap32 crop(const Bitmap32 &bitmap, const PixelRect &r)
{
    Bitmap32 out(r.width(), r.height());
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(bitmap.scanLine(r.top + y) + r.left, r.width(), out.scanLine(y));
    return out;
}

} // namespace

std::vector<MergeRecord> readMergeRecords(const std::filesystem::path &path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".csv")
        return readCsvRecords(path);
    if (ext == ".vcf" || ext == ".edb") {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            throw PaperError("Cannot read contacts from \"" + path.filename().string() + "\": no such file");
        // A database without the contact table is no contact file: nothing is created in it.
        if (ext == ".edb" && !data::Database::open(path, true).tableExists(data::kContactTable))
            throw PaperError("\"" + path.filename().string() + "\" holds no contact table");
        const std::vector<data::ContactRecord> contacts =
            ext == ".vcf" ? data::readVCards(path) : data::ContactTable::open(path).records();
        std::vector<MergeRecord> records;
        records.reserve(contacts.size());
        for (const data::ContactRecord &contact : contacts) {
            MergeRecord record;
            // Every shown field gets a key here, whereas a CSV record has keys only for its
            // matched columns; the lookup in mergeToPdf evens this out.
            for (const std::string &field : data::contactShownFields())
                record[field] = contact.get(field);
            records.push_back(std::move(record));
        }
        return records;
    }
    throw PaperError("Cannot read contacts from \"" + path.filename().string() +
                     "\" (a .csv, .vcf or data.EDB file is needed)");
}

int mergeToPdf(Document &card, const PaperLayout &layout, const std::vector<MergeRecord> &records,
               const MergeOptions &options, const std::filesystem::path &output)
{
    if (records.empty())
        throw PaperError("There are no records to merge");
    Page *page = card.page(0);
    if (!page)
        throw DocumentError("No such page");
    page->ensureLoaded();
    const float W = page->docWidth(), H = page->docHeight(), dpm = options.dpm;
    const SheetGrid grid = computeSheetGrid(layout, 0, W, H, options.bleed);
    const int cells = int(grid.cards.size());

    std::vector<Shape *> linked;
    for (int i = 0; i < page->childCount(); ++i) {
        Shape *s = page->child(i);
        // Hidden before the visibility test below, so this shape stays out of the linked list and
        // is not switched back on with it.
        if (s->name() == "obwdnow")
            s->setVisible(false);
        // Shapes already hidden are left out, since the whole list is made visible again later and
        // would reveal them.
        if (followsRecord(*s) && s->isVisible())
            linked.push_back(s);
    }

    PdfWriter pdf(output);
    // What every record shares, once.
    for (Shape *s : linked)
        s->setVisible(false);
    const int fixed = pdf.addImage(renderCard(*page, dpm, card.quality()));
    for (Shape *s : linked)
        s->setVisible(true);

    // An 85 x 55 mm card at the default dpm gives 1003.94 and 649.61, rounded to 1004 x 650
    // pixels.
    const int w = int(std::lround(double(W) * dpm)), h = int(std::lround(double(H) * dpm));
    RenderInfo info;
    info.device = dtPrinter;
    info.dpm = dpm;
    info.filter = card.quality();
    info.exactDpm = true;

    struct Variable {
        // Stays -1 when the record's shapes cover no pixel; place then draws the fixed image
        // alone.
        int image = -1;
        DocRect box; // on the card, millimetres
    };
    auto renderRecord = [&](const MergeRecord &record) {
        // A field the record lacks is answered with an empty string, not with nothing, which
        // FieldLookup reserves for unknown fields.
        fillLinkedShapes(*page, [&](std::string_view field) -> std::optional<std::string> {
            const auto it = record.find(field);
            return it == record.end() ? std::optional<std::string>(std::string()) : std::optional(it->second);
        });
        // Starts fully transparent, because coveredRect takes any nonzero alpha as drawn content.
        Bitmap32 layer(w, h);
        layer.clear(0);
        layer.setCombineMode(cmMerge);
        Document::PrintingGuard printing(card);
        for (Shape *s : linked)
            s->drawTo(layer, {0, 0, W, H}, false, info);
        Variable v;
        const PixelRect r = coveredRect(layer);
        if (r.isEmpty())
            return v;
        v.image = pdf.addImage(crop(layer, r));
        // Pixels back to millimetres: at the default dpm a left edge of 118 becomes 9.99 mm.
        v.box = {float(r.left / dpm), float(r.top / dpm), float(r.right / dpm), float(r.bottom / dpm)};
        return v;
    };
    auto place = [&](int cell, const Variable &v) {
        const DocPoint at = grid.cards[std::size_t(cell)];
        pdf.drawImage(fixed, {at.x, at.y, at.x + W, at.y + H});
        if (v.image >= 0)
            pdf.drawImage(v.image, {at.x + v.box.left, at.y + v.box.top, at.x + v.box.right, at.y + v.box.bottom});
    };
    // Called once per sheet after its cards, so the marks lie over them. Every cell gets marks,
    // even those a short last sheet leaves blank.
    auto marks = [&] {
        if (!options.cutMarks)
            return;
        for (int n = 0; n < cells; ++n) {
            const CutMarks m = cardCutMarks(grid, n, options.markType);
            for (const MarkLine &l : m.lines)
                pdf.strokeLine(l.from, l.to, kCutMarkWidth, options.markColor);
            for (const DocRect &r : m.trimBoxes)
                pdf.strokeRect(r, kCutMarkWidth, options.markColor);
        }
    };

    const int total = int(records.size());
    for (int i = 0; i < total; ++i) {
        const Variable v = renderRecord(records[std::size_t(i)]);
        if (options.mode == MergeMode::SheetPerRecord) {
            pdf.beginPage(grid.paper.width, grid.paper.height);
            for (int cell = 0; cell < cells; ++cell)
                place(cell, v);
            marks();
            pdf.endPage();
        } else {
            // With 10 cells and 23 records, pages open at records 0, 10 and 20, and the last
            // record closes the third page at cell 2.
            const int cell = i % cells;
            if (cell == 0)
                pdf.beginPage(grid.paper.width, grid.paper.height);
            place(cell, v);
            if (cell == cells - 1 || i == total - 1) {
                marks();
                pdf.endPage();
            }
        }
        // Asked after each record, the last included; a stop throws before pdf.finish() is
        // reached.
        if (options.progress && !options.progress(i + 1, total))
            throw PrintCancelled();
    }
    pdf.finish();
    return pdf.pageCount();
}

} // namespace vellora::print

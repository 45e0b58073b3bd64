/*
 * Loads a document and prints its pages, the shape tree of each page and the streams of its
 * container, as indented text or as one JSON object. runInfo writes the document and page parts
 * itself and passes each page to textShapes or jsonShapes, which walk the children recursively.
 * Both walkers ask small helpers for details that depend on the kind of shape; these test the
 * shape with dynamic_cast and give back nothing for kinds they don't handle.
 */
#include "cli_command.h"
#include "json_text.h"

#include "base/number_text.h"
#include "base/utf16.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "shapes/code/code_shape.h"
#include "shapes/lines/freehand_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/text/text_base_shape.h"

#include <cstdio>
#include <ostream>
#include <sstream>

namespace vellora::cli {

namespace {

// Shared by the text and JSON forms, so a measure reads the same in both.
std::string number(float v) { return std::string(floatText(v).view()); }

// The text of a text shape in UTF-8, or nothing for other kinds.
const std::u16string *shapeText(const Shape &s)
{
    // Gives the address of the UTF-16 string that text() refers to, not a copy, and the callers
    // convert it to UTF-8. Null means the shape is no text shape; a text shape with empty text
    // still gives a pointer, so its JSON has an empty "text" entry.
    const auto *t = dynamic_cast<const TextBaseShape *>(&s);
    return t ? &t->text() : nullptr;
}

std::string pointText(DocPoint p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }
std::string pointJson(DocPoint p) { return "[" + number(p.x) + "," + number(p.y) + "]"; }

// The drawn points of a line (its ends, parent frame) or of a freehand shape (each stroke,
// local frame): one line of text each, or nothing for other kinds.
std::vector<std::string> shapePoints(const Shape &s)
{
    std::vector<std::string> out;
    if (const auto *line = dynamic_cast<const LineShape *>(&s)) {
        out.push_back(pointText(line->point(0)) + " -> " + pointText(line->point(1)) + ", width " +
                      number(line->lineWidth()) + ", heads " + std::string(arrowStyleName(line->arrow(0)->style())) +
                      " / " + std::string(arrowStyleName(line->arrow(1)->style())));
    } else if (const auto *code = dynamic_cast<const CodeShape *>(&s)) {
        // Line breaks of the content (a vCard has many) shown as " / " to keep one line.
        std::string content;
        // A CR is dropped when an LF follows, so the pair counts as one break, while a lone CR or
        // LF gives a separator of its own: "A\r\nB\rC" becomes "A / B / C".
        for (std::size_t i = 0; i < code->content().size(); ++i) {
            const char c = code->content()[i];
            if (c == '\r' && i + 1 < code->content().size() && code->content()[i + 1] == '\n')
                continue;
            content += (c == '\n' || c == '\r') ? std::string(" / ") : std::string(1, c);
        }
        out.push_back(std::string(symbologyInfo(code->symbology()).name) + ": " + content);
    } else if (const auto *freehand = dynamic_cast<const FreehandShape *>(&s)) {
        for (const Contour &c : freehand->contours()) {
            if (c.empty())
                continue;
            std::string text = "stroke of " + std::to_string(c.size()) + " point(s):";
            for (const DocPoint &p : c)
                text += " " + pointText(p);
            out.push_back(std::move(text));
        }
    }
    return out;
}

// The result starts with its own comma because jsonShapes splices it in behind the "box" or "text"
// entry. Other kinds of shape give an empty string, which adds no key and leaves the object valid.
std::string pointsJson(const Shape &s)
{
    std::string out;
    if (const auto *line = dynamic_cast<const LineShape *>(&s)) {
        out = ",\"points\":[" + pointJson(line->point(0)) + "," + pointJson(line->point(1)) + "]";
    } else if (const auto *freehand = dynamic_cast<const FreehandShape *>(&s)) {
        out = ",\"strokes\":[";
        bool firstStroke = true;
        for (const Contour &c : freehand->contours()) {
            if (c.empty())
                continue;
            // The flag decides about the comma, not the position in the list, because empty
            // contours are skipped. If the first of two contours is empty, a test on the position
            // would put a comma right after the opening bracket.
            out += firstStroke ? "[" : ",[";
            firstStroke = false;
            for (std::size_t i = 0; i < c.size(); ++i)
                out += (i ? "," : "") + pointJson(c[i]);
            out += "]";
        }
        out += "]";
    } else if (const auto *code = dynamic_cast<const CodeShape *>(&s)) {
        out = ",\"code\":{\"symbology\":" + jsonString(std::string(symbologyInfo(code->symbology()).name)) +
              ",\"content\":" + jsonString(code->content()) + "}";
    }
    return out;
}

std::string hexColor(Color c)
{
    char text[16];
    // The mask keeps the low 24 bits so the value fits six digits, and the precision pads it with
    // zeros: 0xFF prints as $0000FF.
    std::snprintf(text, sizeof text, "$%.6X", colorValue(c) & 0xFFFFFF);
    return text;
}

// Prints the children of the given shape, not the shape itself, so the caller writes the line for
// the page first. Each level indents by two spaces and details by two more: at depth 1 a shape
// starts after two spaces and its text after four.
void textShapes(const Shape &parent, int depth, std::ostream &out)
{
    for (int i = 0; i < parent.childCount(); ++i) {
        const Shape &s = *parent.child(i);
        const DocRect b = s.boundingBox();
        out << std::string(std::size_t(depth) * 2, ' ') << s.className() << " \"" << s.name() << "\" ("
            << number(b.left) << ", " << number(b.top) << ") " << number(b.width()) << " x " << number(b.height())
            << " mm\n";
        // Paragraphs are cut out of the UTF-16 string before the conversion, because start and
        // length count UTF-16 units and wouldn't fit the UTF-8 bytes.
        if (const std::u16string *text = shapeText(s))
            for (auto [start, length] : splitParagraphs(*text))
                out << std::string(std::size_t(depth) * 2 + 2, ' ') << "| "
                    << utf16ToUtf8(std::u16string_view(*text).substr(std::size_t(start), std::size_t(length))) << "\n";
        for (const std::string &line : shapePoints(s))
            out << std::string(std::size_t(depth) * 2 + 2, ' ') << "~ " << line << "\n";
        textShapes(s, depth + 1, out);
    }
}

// The brackets are written even when there are no children, so "children" is an array for every
// shape and the recursion ends in [].
void jsonShapes(const Shape &parent, std::ostream &out)
{
    out << "[";
    for (int i = 0; i < parent.childCount(); ++i) {
        const Shape &s = *parent.child(i);
        const DocRect b = s.boundingBox();
        out << (i ? "," : "") << "{\"class\":" << jsonString(std::string(s.className()))
            << ",\"name\":" << jsonString(s.name()) << ",\"box\":[" << number(b.left) << "," << number(b.top) << ","
            << number(b.width()) << "," << number(b.height()) << "]";
        if (const std::u16string *text = shapeText(s))
            out << ",\"text\":" << jsonString(utf16ToUtf8(*text));
        out << pointsJson(s);
        out << ",\"children\":";
        jsonShapes(s, out);
        out << "}";
    }
    out << "]";
}

int runInfo(const std::vector<std::string> &args, std::ostream &out)
{
    std::string file;
    bool json = false;
    for (const std::string &a : args) {
        // Only a double dash marks an unknown option here, so an argument with a single dash is
        // taken as the document's name.
        if (a == "--json")
            json = true;
        else if (a.starts_with("--"))
            throw UsageError{"unknown option '" + a + "'"};
        else if (file.empty())
            file = a;
        else
            throw UsageError{"only one document file is read"};
    }
    if (file.empty())
        throw UsageError{"needs a document file"};

    Document doc;
    loadVlxFile(doc, file);
    // All pages are loaded before the first character is printed, so an exception raised while
    // loading leaves no half-written JSON on the output.
    for (int i = 0; i < doc.pageCount(); ++i)
        doc.page(i)->ensureLoaded();
    const std::vector<StorageItem> streams = doc.container().items();

    if (json) {
        out << "{\"file\":" << jsonString(file) << ",\"defaultPage\":[" << number(doc.defaultPageWidth()) << ","
            << number(doc.defaultPageHeight()) << "],\"pages\":[";
        for (int i = 0; i < doc.pageCount(); ++i) {
            Page &p = *doc.page(i);
            out << (i ? "," : "") << "{\"number\":" << i + 1 << ",\"name\":" << jsonString(p.displayName())
                << ",\"width\":" << number(p.docWidth()) << ",\"height\":" << number(p.docHeight())
                << ",\"color\":" << jsonString(hexColor(resolveColor(p.pageColor())))
                << ",\"default\":" << (p.isDefaultPage() ? "true" : "false") << ",\"shapes\":";
            // The page itself serves as the root of the walk: its direct children fill "shapes",
            // and deeper levels appear under "children".
            jsonShapes(p, out);
            out << "}";
        }
        out << "],\"streams\":[";
        for (std::size_t i = 0; i < streams.size(); ++i)
            out << (i ? "," : "") << "{\"name\":" << jsonString(streams[i].name) << ",\"size\":" << streams[i].size
                << "}";
        out << "]}\n";
        return 0;
    }
    out << file << ": " << doc.pageCount() << " page(s), default page " << number(doc.defaultPageWidth()) << " x "
        << number(doc.defaultPageHeight()) << " mm\n";
    for (int i = 0; i < doc.pageCount(); ++i) {
        Page &p = *doc.page(i);
        out << "page " << i + 1 << " \"" << p.displayName() << "\": " << number(p.docWidth()) << " x "
            << number(p.docHeight()) << " mm, colour " << hexColor(resolveColor(p.pageColor()))
            << (p.isDefaultPage() ? " (document defaults)" : "") << ", " << p.childCount() << " shape(s)\n";
        textShapes(p, 1, out);
    }
    out << "streams:\n";
    for (const StorageItem &s : streams)
        out << "  " << s.name << " " << s.size << " bytes\n";
    return 0;
}

const CommandRegistration registration{
    {"info", "FILE.vlx [--json]", "list a document's pages, shape tree and container streams", runInfo}};

} // namespace

} // namespace vellora::cli

/*
 * Lists the contents of the paper database or builds a new one. runPaper separates options from
 * positional arguments, checks their number against the action and only then touches a database.
 * The build action takes its three paths and returns early; vendors, formats and layouts share the
 * code that opens the database and print plain lines or, with --json, an array. Margins and gaps
 * are held in whole units and go through mmOfUnits, while card and paper sizes go straight to mm.
 */
#include "cli_command.h"
#include "json_text.h"

#include "print/paper_build.h"
#include "print/paper_database.h"
#include "print/paper_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace vellora::cli {

namespace {

// Millimetres with at most three decimals and no trailing zeros.
std::string mm(double value)
{
    // Rounding to thousandths comes first, so 12.3456 becomes 12.346 and tiny errors of binary
    // fractions vanish.
    const double rounded = std::nearbyint(value * 1000) / 1000;
    char buf[64];
    // to_chars writes the shortest text that reads back as the same double, hence no trailing
    // zeros. The comparison with 0 removes a negative zero: -0.0001 rounds to -0, which would
    // otherwise print with its sign.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// The cast comes before the division, so fractions of a millimetre survive whatever the type of
// the constant.
std::string mmOfUnits(std::int64_t units) { return mm(double(units) / kPaperUnitsPerMm); }

// The text form leaves out the vendor, format, paper size and back margins, which only the JSON
// form carries.
void printLayouts(const std::vector<PaperLayout> &layouts, bool json, std::ostream &out)
{
    if (!json) {
        for (const PaperLayout &l : layouts)
            out << l.name << '\t' << l.paper << (l.landscape ? " landscape" : "") << '\t' << mm(l.cardWidth) << 'x'
                << mm(l.cardHeight) << ' ' << l.units << "\tmargins " << mmOfUnits(l.marginLeft) << ','
                << mmOfUnits(l.marginTop) << "\tgaps " << mmOfUnits(l.gapX) << ',' << mmOfUnits(l.gapY)
                << (l.cut ? "\tcut marks" : "") << '\n';
        return;
    }
    out << '[';
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const PaperLayout &l = layouts[i];
        // The separator goes before every object but the first, so there is no trailing comma, and
        // an empty list prints as [].
        out << (i ? ",\n " : "") << "{\"name\": " << jsonString(l.name) << ", \"vendor\": " << jsonString(l.vendor)
            << ", \"format\": " << jsonString(l.format) << ", \"paper\": " << jsonString(l.paper)
            << ", \"paper_width_mm\": " << mm(l.paperWidth) << ", \"paper_height_mm\": " << mm(l.paperHeight)
            << ", \"landscape\": " << (l.landscape ? "true" : "false") << ", \"cut\": " << (l.cut ? "true" : "false")
            << ", \"card_width_mm\": " << mm(l.cardWidth) << ", \"card_height_mm\": " << mm(l.cardHeight)
            << ", \"units\": " << jsonString(l.units) << ", \"margin_left_mm\": " << mmOfUnits(l.marginLeft)
            << ", \"margin_top_mm\": " << mmOfUnits(l.marginTop) << ", \"back_left_mm\": " << mmOfUnits(l.backLeft)
            << ", \"back_top_mm\": " << mmOfUnits(l.backTop) << ", \"gap_x_mm\": " << mmOfUnits(l.gapX)
            << ", \"gap_y_mm\": " << mmOfUnits(l.gapY) << '}';
    }
    out << "]\n";
}

int runPaper(const std::vector<std::string> &args, std::ostream &out)
{
    std::vector<std::string> positional;
    std::string db;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--db") {
            if (i + 1 >= args.size())
                throw UsageError{"--db needs a path"};
            db = args[++i];
        } else if (args[i].starts_with("--")) {
            throw UsageError{"unknown option '" + args[i] + "'"};
        } else {
            // Collected and not judged yet, so options may stand before, between or after the
            // action and its arguments.
            positional.push_back(args[i]);
        }
    }
    if (positional.empty())
        throw UsageError{"an action is needed"};
    const std::string &action = positional[0];

    // Handled ahead of the queries because it needs no existing database. The count of four
    // includes the action itself.
    if (action == "build") {
        if (positional.size() != 4)
            throw UsageError{"build needs PRODUCTS.csv STANDARD.csv OUTPUT"};
        buildPaperDatabase(positional[1], positional[2], positional[3]);
        return 0;
    }
    // Here too the action counts: "vendors" stands alone and gives 1, "layouts FORMAT" gives 2.
    // Zero marks an unknown action and is tested first, so a misspelt action isn't reported as a
    // wrong number of arguments.
    const std::size_t expected = action == "vendors" ? 1 : (action == "formats" || action == "layouts") ? 2 : 0;
    if (expected == 0)
        throw UsageError{"unknown action '" + action + "'"};
    if (positional.size() != expected)
        throw UsageError{"wrong number of arguments for '" + action + "'"};

    // ensurePaperDatabase runs only when --db is absent; a path given there is opened as it
    // stands.
    const std::filesystem::path file =
        db.empty() ? ensurePaperDatabase(userDataFolder(), shippedPaperDatabase()) : std::filesystem::path(db);
    PaperDatabase paper = PaperDatabase::open(file);
    if (action == "vendors") {
        const auto vendors = paper.vendors();
        if (json) {
            out << '[';
            for (std::size_t i = 0; i < vendors.size(); ++i)
                out << (i ? ", " : "") << jsonString(vendors[i]);
            out << "]\n";
        } else {
            for (const std::string &v : vendors)
                out << v << '\n';
        }
    } else if (action == "formats") {
        const auto formats = paper.formats(positional[1]);
        if (json) {
            out << '[';
            for (std::size_t i = 0; i < formats.size(); ++i)
                out << (i ? ",\n " : "") << "{\"vendor\": " << jsonString(formats[i].vendor)
                    << ", \"name\": " << jsonString(formats[i].name)
                    << ", \"description\": " << jsonString(formats[i].description) << '}';
            out << "]\n";
        } else {
            for (const PaperFormat &f : formats)
                out << f.name << '\n';
        }
    } else {
        // Only layouts gets this far, since unknown actions were refused above.
        printLayouts(paper.layouts(positional[1]), json, out);
    }
    return 0;
}

const CommandRegistration registration{Command{
    "paper",
    "vendors|formats VENDOR|layouts FORMAT [--db PATH] [--json] | build PRODUCTS.csv STANDARD.csv OUT",
    "list the vendors, card formats and print layouts of the paper database (default: the user's data2.EDB)",
    runPaper,
}};

} // namespace

} // namespace vellora::cli

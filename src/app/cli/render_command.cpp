/*
 * Implements the render command, which draws one page of a document at a chosen resolution and
 * saves it through ImageFiler. The options are parsed first and the document is loaded next,
 * because the page text can be turned into an index only when the page count is known.
 */
#include "cli_args.h"
#include "cli_command.h"

#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/image_filer.h"

#include <ostream>

namespace vellora::cli {

namespace {

int runRender(const std::vector<std::string> &args, std::ostream &out)
{
    std::string file, output, pageText = "1";
    double dpi = 300;
    bool transparent = false, grid = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> const std::string & { return optionValue(args, i); };
        if (a == "--page")
            pageText = value();
        else if (a == "--dpi")
            dpi = parseDpi(value());
        else if (a == "-o" || a == "--output")
            output = value();
        else if (a == "--transparent")
            transparent = true;
        else if (a == "--grid")
            grid = true;
        else if (a.starts_with("-"))
            throw UsageError{"unknown option '" + a + "'"};
        else if (file.empty())
            file = a;
        else
            throw UsageError{"only one document file is read"};
    }
    if (file.empty() || output.empty())
        throw UsageError{"needs a document file and -o OUT"};

    Document doc;
    loadVlxFile(doc, file);
    const int index = parsePage(pageText, doc.pageCount());
    // The grid option acts twice: it selects the helper method on the document before drawing, and
    // it is passed to renderPage as the last argument.
    if (grid)
        doc.setHelperMethod(hmGrid);
    const Bitmap32 picture = doc.renderPage(index, float(dpiToDpm(dpi)), transparent ? dtTransparent : dtPrinter, grid);
    ImageFiler writer;
    // The name is set before saving, since save receives nothing but the picture.
    writer.setFileName(output);
    writer.save(&picture);
    // The index counts from 0, so the first page is reported as 1.
    out << file << " page " << index + 1 << " at " << dpi << " DPI -> " << output << " (" << picture.width() << "x"
        << picture.height() << ")\n";
    return 0;
}

const CommandRegistration registration{
    {"render", "FILE.vlx [--page N|front|back] [--dpi D] [--transparent] [--grid] -o OUT.png|.jpg|.bmp|.hck",
     "draw a page of a document at a resolution (default 300 DPI, page 1)", runRender}};

} // namespace

} // namespace vellora::cli

// Builds the sample card shipped in resources/samples through the document API, so the
// sample always has the current file format.
#include "app/builtins.h"
#include "model/document.h"
#include "model/vlx_file.h"

#include <cmath>
#include <exception>
#include <iostream>

using namespace vellora;

namespace {

// A soft diagonal wash for the front and a small dotted tile for the back.
Bitmap32 wash()
{
    Bitmap32 b(120, 70);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // The mean of the two positions, each scaled to 0..255, so colour changes along the
            // diagonal. At (0, 0) t is 0, giving 235, 240, 250; at (119, 69) t is (252 + 251) / 2
            // = 251, giving 194, 215, 188. No channel leaves 0..255, so the shifted values cannot
            // spill into each other.
            const int t = (x * 255 / b.width() + y * 255 / b.height()) / 2;
            b.setPixel(x, y,
                       0xFF000000u | std::uint32_t(235 - t / 6) << 16 | std::uint32_t(240 - t / 10) << 8 |
                           std::uint32_t(250 - t / 4));
        }
    return b;
}

Bitmap32 tile()
{
    Bitmap32 b(24, 24);
    b.clear(0xFFF4F1EA);
    // The centre 11.5 lies between pixels 11 and 12, which keeps the dot symmetric in the 24-pixel
    // tile; it covers pixels 9 to 14 across.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (std::hypot(x - 11.5, y - 11.5) < 3.5)
                b.setPixel(x, y, 0xFFC9B99A);
    return b;
}

std::unique_ptr<Shape> box(const char *name, float left, float top, float width, float height)
{
    auto s = std::make_unique<Shape>();
    s->setBounds(left, top, width, height);
    s->setName(name);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_sample OUT.vlx\n";
        return 1;
    }
    try {
        Document doc;
        doc.setDefaultPageWidth(90);
        doc.setDefaultPageHeight(50.8f);
        doc.setDefaultMarginLeft(5);
        doc.setDefaultMarginTop(5);
        doc.setDefaultMarginRight(5);
        doc.setDefaultMarginBottom(5);
        // Both pages must exist before page(0) and page(1) are dereferenced below.
        doc.setPageCount(2);

        Page &front = *doc.page(0);
        front.setName("Front");
        // This bitmap and the back's are passed by address; as locals of the try block they
        // outlive the save.
        const Bitmap32 picture = wash();
        front.ownBackground().setBitmap(&picture);
        // addShape takes no page, so the page to fill is made current first.
        doc.setCurrentPageIndex(0);
        doc.addShape(box("tlo", 0, 0, 90, 50.8f));
        auto block = box("address", 8, 26, 50, 18);
        block->addChild(box("name", 0, 0, 50, 6));
        block->addChild(box("phone", 0, 8, 30, 4));
        // The children are already attached here; block is given away and must not be used
        // afterwards.
        doc.addShape(std::move(block));

        Page &back = *doc.page(1);
        back.setName("Back");
        // The same colour as the tile's ground, 0xFFF4F1EA.
        back.setPageColor(rgbColor(244, 241, 234));
        const Bitmap32 dots = tile();
        back.ownBackground().setBitmap(&dots);
        back.setBackgroundTiled(true);
        doc.setCurrentPageIndex(1);
        // Centred on the page: 30 + 30 + 30 = 90 across and 12 + 26.8 + 12 = 50.8 down.
        doc.addShape(box("logo", 30, 12, 30, 26.8f));
        // The document is saved with the front as its current page.
        doc.setCurrentPageIndex(0);

        saveVlxFile(doc, argv[1]);
    } catch (const std::exception &e) {
        std::cerr << "make_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

#include "shapes/code/code_shape.h"

#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "raster/image_filer.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace vellora {
namespace {

constexpr float kDpm300 = 300 / 25.4f;
constexpr float kDpm600 = 600 / 25.4f;

struct Card {
    Document doc;
    CodeShape *code = nullptr;

    Card(Symbology symbology, std::string_view content, float left, float top, float width, float height)
    {
        auto owned = std::make_unique<CodeShape>();
        owned->setSymbology(symbology);
        owned->setBounds(left, top, width, height);
        owned->setContent(content);
        code = owned.get();
        doc.addShape(std::move(owned));
    }
};

// The readers come from the distribution (install-deps.sh); found on PATH like a shell would.
std::string onPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh installs it)";
    return name;
}

// Reads the symbol back from a 300 DPI render with the reader a phone-like scanner uses.
std::string scan(const Bitmap32 &page, Symbology symbology, const test::TempDir &dir)
{
    const std::string file = dir.file("code.png");
    saveBitmapToFile(file, page);
    const test::CliRun run = symbology == Symbology::DataMatrix
                                 ? test::runProgram(onPath("dmtxread"), {"--stop-after=1", "--shrink=2", file})
                                 : test::runProgram(onPath("zbarimg"), {"--raw", "-q", "-Sbinary", file});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out; // both print the bytes as they are, adding nothing
}

TEST(CodeShape, EverySymbologyScansBackToItsContent)
{
    const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Петрова;Анна;;;\r\nFN:Анна Петрова\r\n"
                              "ORG:Zoë & Søn\\, Ltd.\r\nTEL;TYPE=CELL:+48 600 100 200\r\nEND:VCARD\r\n";
    struct Case {
        Symbology symbology;
        std::string content;
        float width, height;
    };
    const Case cases[] = {
        {Symbology::QrCode, vcard, 30, 30},
        {Symbology::QrCode, "https://example.org/ćma?x=1", 20, 20},
        {Symbology::DataMatrix, "mailto:zoe@example.org", 20, 20},
        {Symbology::Code128, "VLX-2026-0042", 60, 15},
        {Symbology::Ean13, "5901234123457", 40, 20},
    };
    test::TempDir dir;
    for (const Case &c : cases) {
        Card card(c.symbology, c.content, 5, 5, c.width, c.height);
        ASSERT_TRUE(card.code->lastError().empty()) << c.content << ": " << card.code->lastError();
        ASSERT_EQ(card.code->content(), c.content);
        const Bitmap32 page = card.doc.renderPage(0, kDpm300, dtPrinter);
        EXPECT_EQ(scan(page, c.symbology, dir), c.content) << symbologyInfo(c.symbology).name;
    }
}

TEST(CodeShape, ContentAtTheCapacityLimitStillScansAndOneMoreIsRefused)
{
    test::TempDir dir;
    Card card(Symbology::QrCode, "x", 5, 5, 40, 40);
    card.code->setErrorLevel(4); // H: the smallest capacity
    const int room = remainingCapacity(Symbology::QrCode, "x", 4);
    ASSERT_GT(room, 100);
    const std::string full = "x" + std::string(std::size_t(room), 'x');
    card.code->setContent(full);
    ASSERT_EQ(card.code->content(), full) << card.code->lastError();
    EXPECT_EQ(remainingCapacity(Symbology::QrCode, full, 4), 0);
    EXPECT_EQ(scan(card.doc.renderPage(0, kDpm300, dtPrinter), Symbology::QrCode, dir), full);

    // Too long: refused with a reason, and the last good code stays.
    const CodeModules before = card.code->modules();
    card.code->setContent(full + "x");
    EXPECT_EQ(card.code->content(), full);
    EXPECT_FALSE(card.code->lastError().empty());
    EXPECT_EQ(card.code->modules(), before);

    // Content a symbology cannot take at all.
    Card ean(Symbology::Ean13, "5901234123457", 5, 5, 40, 20);
    ean.code->setContent("12345");
    EXPECT_EQ(ean.code->content(), "5901234123457");
    EXPECT_NE(ean.code->lastError().find("EAN-13"), std::string::npos);
}

// A code filled to the brim at the lowest level cannot take a higher one: the level is
// refused with the encoder's reason, and the code drawn, filed and undone stays the good one.
TEST(CodeShape, ALevelTheContentNoLongerFitsIsRefusedAndTheCodeStays)
{
    test::TempDir dir;
    for (const Symbology s : {Symbology::QrCode, Symbology::Aztec}) {
        SCOPED_TRACE(std::string(symbologyInfo(s).name));
        Card card(s, "x", 5, 5, 40, 40);
        card.code->setErrorLevel(1);
        ASSERT_EQ(card.code->errorLevel(), 1);
        const std::string full = "x" + std::string(std::size_t(remainingCapacity(s, "x", 1)), 'x');
        card.code->setContent(full);
        ASSERT_EQ(card.code->content(), full) << card.code->lastError();
        const CodeModules good = card.code->modules();
        ASSERT_FALSE(good.isEmpty());

        for (const int raised : {2, 4}) {
            card.code->setErrorLevel(raised);
            EXPECT_EQ(card.code->errorLevel(), 1) << raised;
            EXPECT_NE(card.code->lastError().find("too long"), std::string::npos) << card.code->lastError();
            EXPECT_EQ(card.code->modules(), good) << raised;
        }
        if (s == Symbology::QrCode) { // the readers on hand take QR codes
            EXPECT_EQ(scan(card.doc.renderPage(0, kDpm300, dtPrinter), s, dir), full);
        }

        // Filed after the refusal: the good modules travel with the card and still count.
        XmlDocument xml = XmlDocument::withRoot("Shape");
        XmlElement node = xml.root();
        card.code->saveToXml(node);
        EXPECT_TRUE(node.child("Modules"));
        EXPECT_EQ(node.readInt("ErrorLevel", 0), 1);
        CodeShape copy;
        copy.loadFromXml(node);
        EXPECT_EQ(copy.errorLevel(), 1);
        EXPECT_TRUE(copy.lastError().empty());
        EXPECT_EQ(copy.modules(), good);

        // The refused level left no undo step: undoing takes back the content.
        card.doc.undo();
        EXPECT_EQ(card.code->content(), "x");
        EXPECT_EQ(card.code->errorLevel(), 1);
        // A level the content fits in is taken and clears the reason.
        card.code->setErrorLevel(4);
        EXPECT_EQ(card.code->errorLevel(), 4);
        EXPECT_TRUE(card.code->lastError().empty());
        EXPECT_NE(card.code->modules(), good);
    }
}

// Every pixel of the code is the ground or the ink: no module edge is smeared across pixels.
TEST(CodeShape, ModulesLandOnWholeDevicePixels)
{
    for (const float dpm : {kDpm300, kDpm600}) {
        for (const Symbology s : {Symbology::QrCode, Symbology::Aztec, Symbology::Code128}) {
            // An awkward position and size, so nothing lines up by luck.
            Card card(s, s == Symbology::Code128 ? "VLX42" : "https://example.org/a", 7.37f, 3.91f, 23.3f, 23.3f);
            ASSERT_GE(card.code->moduleSizeMm() * dpm, 1.0);
            const Bitmap32 page = card.doc.renderPage(0, dpm, dtPrinter);
            const int x0 = int(std::ceil(7.37f * dpm)) + 1, y0 = int(std::ceil(3.91f * dpm)) + 1;
            const int x1 = int(std::floor((7.37f + 23.3f) * dpm)) - 1;
            const int y1 = int(std::floor((3.91f + 23.3f) * dpm)) - 1;
            std::set<Color32> seen;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    seen.insert(page.pixel(x, y) | 0xFF000000u);
            EXPECT_EQ(seen, (std::set<Color32>{0xFF000000u, 0xFFFFFFFFu})) << symbologyInfo(s).name << " at " << dpm;
        }
    }
}

TEST(CodeShape, FlagsCodesTooSmallOrTooFaintToScan)
{
    Card big(Symbology::QrCode, "https://example.org", 0, 0, 25, 25);
    EXPECT_FALSE(big.code->isTooSmallToScan());
    const std::string vcard(400, 'v');
    Card small(Symbology::QrCode, vcard, 0, 0, 8, 8);
    EXPECT_LT(small.code->moduleSizeMm(), 0.25);
    EXPECT_TRUE(small.code->isTooSmallToScan());

    EXPECT_TRUE(big.code->hasEnoughContrast());
    big.code->setForeColor(rgbColor(200, 200, 200)); // light grey on white
    EXPECT_FALSE(big.code->hasEnoughContrast());
    big.code->setForeColor(rgbColor(255, 255, 255));
    big.code->setBackColor(rgbColor(0, 0, 0)); // inverted: many readers fail
    EXPECT_FALSE(big.code->hasEnoughContrast());
}

TEST(CodeShape, MatrixCodesStaySquareAndLinearOnesMayStretch)
{
    Card card(Symbology::Code128, "ABC", 0, 0, 50, 12);
    EXPECT_FALSE(card.code->preserveAspect());
    card.code->setSymbology(Symbology::DataMatrix);
    EXPECT_TRUE(card.code->preserveAspect());
    EXPECT_FLOAT_EQ(card.code->docWidth(), card.code->docHeight());
    // The quiet zone never drops below what the symbology needs.
    card.code->setSymbology(Symbology::QrCode);
    card.code->setQuietZone(1);
    EXPECT_EQ(card.code->effectiveQuietZone(), 4);
    card.code->setQuietZone(6);
    EXPECT_EQ(card.code->effectiveQuietZone(), 6);
}

TEST(CodeShape, FiledAndUndoneLikeEveryKind)
{
    Card card(Symbology::Aztec, "Zoë", 2, 3, 18, 18);
    card.code->setErrorLevel(3);
    card.code->setContentMode(CodeContentMode::MeCard);
    card.code->setForeColor(rgbColor(10, 40, 90));
    card.code->setContent("line one\r\nline two");

    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement node = xml.root();
    card.code->saveToXml(node);
    CodeShape copy;
    copy.loadFromXml(node);
    EXPECT_EQ(copy.symbology(), Symbology::Aztec);
    EXPECT_EQ(copy.content(), "line one\r\nline two");
    EXPECT_EQ(copy.contentMode(), CodeContentMode::MeCard);
    EXPECT_EQ(copy.errorLevel(), 3);
    EXPECT_EQ(copy.foreColor(), rgbColor(10, 40, 90));
    EXPECT_EQ(copy.modules(), card.code->modules());

    // The filed modules are drawn as they are while their key matches the content; a wrong
    // key or damaged bits make the shape encode afresh.
    XmlElement bits = node.child("Modules").child("Bits");
    ASSERT_TRUE(bits);
    const std::string good(bits.text());
    std::string flipped = good;
    flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
    bits.setText(flipped);
    CodeShape trusted;
    trusted.loadFromXml(node);
    EXPECT_NE(trusted.modules(), card.code->modules());
    for (const char *damage : {"not base64!", "AAAA"}) {
        bits.setText(damage);
        CodeShape fresh;
        fresh.loadFromXml(node);
        EXPECT_EQ(fresh.modules(), card.code->modules()) << damage;
    }
    bits.setText(flipped);
    node.child("Modules").child("Key").setText("0000000000000000");
    CodeShape rekeyed;
    rekeyed.loadFromXml(node);
    EXPECT_EQ(rekeyed.modules(), card.code->modules());

    card.doc.undo();
    EXPECT_EQ(card.code->content(), "Zoë");
    card.doc.redo();
    EXPECT_EQ(card.code->content(), "line one\r\nline two");
}

} // namespace
} // namespace vellora

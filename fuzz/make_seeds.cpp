// Writes the seed corpora of the fuzz targets from the sample documents and the raster
// fixtures: make_seeds <source tree> <seed folder>. Each target gets a folder of its own
// name; inputs whose first byte picks a class or format are written with that byte.
#include "app/builtins.h"
#include "gfx/bitmap32.h"
#include "gfx/color32.h"
#include "model/document.h"
#include "model/page.h"
#include "model/shape.h"
#include "model/shape_registry.h"
#include "model/shape_snapshot.h"
#include "model/storage.h"
#include "model/vlx_file.h"
#include "raster/raster.h"
#include "raster/raster_registry.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace vellora;

namespace {

// Set once in main before the first seed is written; writeSeed and the scratch file of rasterSeeds
// depend on it.
fs::path g_out;

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<std::uint8_t> readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes prefix and bytes back to back; the prefix is empty for targets that take no selector
// byte. An existing file of the same name is replaced, so callers must keep names distinct within
// a target.
void writeSeed(const std::string &target, const std::string &name, std::string_view prefix, std::string_view bytes)
{
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(prefix.data(), std::streamsize(prefix.size()));
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The view borrows the vector's memory. Passing view(readFile(file)) straight to writeSeed works
// because the temporary lives until that call returns.
std::string_view view(const std::vector<std::uint8_t> &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// Stream names become part of a file name, so path separators and colons must go: "a/b:c" turns
// into "a_b_c" and does not point into a subfolder.
std::string safeName(std::string name)
{
    for (char &c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return name;
}

// Walks the shape and its children depth first. A shape whose class is not in the list gets no
// seed, but its children are still visited. The count is shared by reference across the whole
// document, which keeps the names apart between siblings, levels and pages.
void snapshotSeeds(const Shape &shape, const std::string &stem, const std::vector<std::string> &classes, int &count)
{
    const auto it = std::find(classes.begin(), classes.end(), std::string(shape.className()));
    if (it != classes.end()) {
        // The selector is the class's position in the list. The XML form sets the top bit of the
        // same byte, so class 5 is written as 0x05 and 0x85; this leaves room for positions 0 to
        // 127.
        const std::string prefix(1, char(it - classes.begin()));
        const std::string name = stem + "-" + std::to_string(count++);
        const std::string snapshot = shape.saveToString();
        writeSeed("snapshot_fuzzer", name, prefix, snapshot);
        // The XML alone, for the form the target wraps itself.
        writeSeed("snapshot_fuzzer", name + "-xml", std::string(1, char(prefix[0] | 0x80)),
                  parseSnapshot(snapshot).xml);
    }
    for (int i = 0; i < shape.childCount(); ++i)
        snapshotSeeds(*shape.child(i), stem, classes, count);
}

void documentSeeds(const fs::path &file)
{
    const std::string stem = file.stem().string();
    const std::vector<std::uint8_t> wrapped = readFile(file);
    // document_fuzzer tries its input as a bare container and inflates it only when that fails, so
    // each sample is stored in both forms to reach both paths.
    const std::vector<std::uint8_t> container = inflateVlx(wrapped);
    writeSeed("document_fuzzer", stem + ".vlx", {}, view(wrapped));
    writeSeed("document_fuzzer", stem + ".container", {}, view(container));
    writeSeed("storage_fuzzer", stem + ".container", {}, view(container));

    Storage storage;
    storage.loadFromBytes(container);
    for (int i = 0; i < storage.streamCount(); ++i) {
        const std::string name = storage.streamName(i);
        const std::vector<std::uint8_t> bytes = storage.readStream(name);
        std::string lower = name;
        // tolower needs a value in the unsigned char range; a plain char above 0x7F could be
        // negative, which is undefined behaviour. The lowered copy serves only the comparisons,
        // and the seed keeps the stream's own spelling.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.ends_with(".xml"))
            writeSeed("xml_fuzzer", stem + "-" + safeName(name), {}, view(bytes));
        if (lower == "fonts.dat")
            writeSeed("fonts_file_fuzzer", stem + "-" + safeName(name), {}, view(bytes));
    }

    // The streams above are raw bytes; snapshots need live shapes, so the file is loaded a second
    // time as a document.
    Document document;
    loadVlxFile(document, file);
    const std::vector<std::string> classes = registeredShapeClasses();
    int count = 0;
    for (int p = 0; p < document.pageCount(); ++p) {
        Page &page = *document.page(p);
        document.loadPage(page);
        for (int i = 0; i < page.childCount(); ++i)
            snapshotSeeds(*page.child(i), stem, classes, count);
    }
}

// A two-page baseline RGB file by hand: the TIFF adapter only reads.
std::string tinyTiff(const Bitmap32 &picture)
{
    std::string out;
    // Low byte first, as the "II" mark at the start of the file promises.
    auto u16 = [&out](unsigned v) {
        out += char(v & 0xFF);
        out += char(v >> 8 & 0xFF);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const unsigned w = unsigned(picture.width()), h = unsigned(picture.height());
    // The layout is fixed in advance, since the directories hold absolute offsets. A directory
    // takes 2 + 10 * 12 + 4 = 126 bytes, so the two start at 8 and 134, the bit depths at 260 and
    // the pixels at 266. kEntries must match the number of entry calls below, or every later
    // offset is off.
    constexpr unsigned kEntries = 10, kIfdSize = 2 + kEntries * 12 + 4;
    constexpr unsigned kIfd0 = 8, kIfd1 = kIfd0 + kIfdSize, kBits = kIfd1 + kIfdSize, kPixels = kBits + 6;
    out = "II";
    u16(42);
    u32(kIfd0);
    // One round per directory: the first links to kIfd1, the second ends the chain with 0. Both
    // describe the same pixel strip, so the two pages share one picture.
    for (unsigned next : {kIfd1, 0u}) {
        u16(kEntries);
        // Type 3 is a 16-bit and type 4 a 32-bit value. A single 16-bit value sits in the first
        // two bytes of the four-byte field, which u32 gives in this byte order.
        auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
            u16(tag);
            u16(type);
            u32(count);
            u32(value);
        };
        // TIFF wants the tags in ascending order. Of these only the bit depths, three 16-bit
        // values, do not fit in the field, so that entry holds their offset.
        entry(256, 4, 1, w);
        entry(257, 4, 1, h);
        entry(258, 3, 3, kBits);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, kPixels);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, h);
        entry(279, 4, 1, w * h * 3);
        entry(284, 3, 1, 1);
        u32(next);
    }
    u16(8);
    u16(8);
    u16(8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Color32 c = picture.pixel(x, y);
            out += char(redOf(c));
            out += char(greenOf(c));
            out += char(blueOf(c));
        }
    return out;
}

void rasterSeeds(const fs::path &source)
{
    // raster_fuzzer indexes the same registry list with the low four bits of the first byte, so
    // the position here is the selector. Positions up to 15 leave its page and reduction bits
    // clear: the seed reads page 0 at full size.
    const std::vector<RasterClassHolder> formats = RasterRegistry::global().entries();
    auto indexOf = [&](const RasterClass *c) {
        for (std::size_t i = 0; i < formats.size(); ++i)
            if (formats[i].rasterClass == c)
                return int(i);
        return -1;
    };
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(source / "tests/data/raster"))
        files.push_back(e.path());
    for (const auto &e : fs::directory_iterator(source / "resources/samples"))
        if (e.path().extension() == ".jpg")
            files.push_back(e.path());
    for (const fs::path &file : files) {
        const int index = indexOf(rasterClassForFile(file.string()));
        if (index >= 0)
            writeSeed("raster_fuzzer", file.filename().string(), std::string(1, char(index)), view(readFile(file)));
    }

    // A small picture with a gradient and partial transparency in every format that writes.
    Bitmap32 picture(7, 5);
    // The factors keep the channels within a byte: red reaches 6 * 36 = 216 and green 4 * 60 =
    // 240. Only the left column is half transparent.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, color32(x * 36, y * 60, 200, x == 0 ? 128 : 255));
    const fs::path scratch = g_out / "scratch";
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const std::string prefix(1, char(i));
        const std::string name = "made-" + std::string(formats[i].className);
        try {
            // A stream writer is preferred, and the scratch file serves formats that can save only
            // to a file. The hand-made TIFF comes last, and a format that fits none of these gets
            // no made seed. An exception costs just the one format, as the try sits inside the
            // loop.
            if (formats[i].flags & rfWriteStream) {
                std::ostringstream out;
                formats[i].rasterClass->create()->writeStream(&out, picture);
                writeSeed("raster_fuzzer", name, prefix, out.str());
            } else if (formats[i].flags & rfCanSave) {
                formats[i].rasterClass->create()->writeFile(scratch.string(), picture);
                writeSeed("raster_fuzzer", name, prefix, view(readFile(scratch)));
                fs::remove(scratch);
            } else if (formats[i].extensions.find(".tif;") != std::string::npos) {
                writeSeed("raster_fuzzer", name, prefix, tinyTiff(picture));
            }
        } catch (const std::exception &e) {
            std::cerr << "make_seeds: " << formats[i].className << ": " << e.what() << "\n";
        }
    }
}

} // namespace

// Returns 2 for wrong arguments and 1 when an exception stops the run; seeds written before that
// stay in the folder.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_seeds <source tree> <seed folder>\n";
        return 2;
    }
    // Must come before any seed: the class and format positions used as selector bytes come from
    // the registries. The fuzz targets make the same call at start-up, which keeps both sides'
    // positions in step.
    registerBuiltins();
    const fs::path source = argv[1];
    g_out = argv[2];
    try {
        for (const auto &e : fs::directory_iterator(source / "resources/samples"))
            if (e.path().extension() == ".vlx")
                documentSeeds(e.path());
        rasterSeeds(source);
        // The shipped clip-art: every record kind the generators use, in both file kinds.
        for (const auto &e : fs::recursive_directory_iterator(source / "resources/cliparts"))
            if (e.path().extension() == ".emf" || e.path().extension() == ".wmf")
                writeSeed("metafile_fuzzer",
                          e.path().parent_path().filename().string() + "-" + e.path().filename().string(), {},
                          view(readFile(e.path())));
    } catch (const std::exception &e) {
        std::cerr << "make_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Writes the shipped clip-art (resources/cliparts/<category>/...) from our own drawings;
// with --sheet, plays the clip-art of a folder into one contact sheet picture instead.
#include "app/builtins.h"
#include "app/clipart_library.h"
#include "raster/image_filer.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    // Sheet mode needs exactly three values after the switch: folder, resolution and output file.
    // It returns on its own and never reaches the code that writes the pieces.
    if (argc == 5 && std::string(argv[1]) == "--sheet") {
        try {
            const double dpi = std::stod(argv[3]);
            // Written as a negated range so that NaN, which std::stod accepts, is rejected as
            // well: each comparison with it is false.
            if (!(dpi > 0 && dpi <= 2400))
                throw std::runtime_error("the resolution must lie between 0 and 2400 DPI");
            // Converts dots per inch to dots per millimetre; 300 becomes about 11.8.
            vellora::saveBitmapToFile(argv[4], vellora::renderClipartSheet(vellora::clipartFiles(argv[2]), dpi / 25.4));
        } catch (const std::exception &e) {
            std::cerr << "make_cliparts: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: make_cliparts OUT_FOLDER\n       make_cliparts --sheet CLIPART_FOLDER DPI OUT.png\n";
        return 1;
    }
    try {
        const std::filesystem::path root = argv[1];
        for (const vellora::ClipartPiece &piece : vellora::clipartPieces()) {
            const std::vector<std::uint8_t> bytes = piece.make();
            // Done per piece because the category names the subfolder; an existing one is no
            // error.
            std::filesystem::create_directories(root / piece.category);
            // Binary mode keeps newline bytes from being translated on Windows.
            std::ofstream out(root / piece.category / piece.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            // One check covers both steps, since a stream that failed to open stays failed through
            // the write.
            if (!out)
                throw std::runtime_error("cannot write " + (root / piece.category / piece.name).string());
        }
        std::cout << vellora::clipartPieces().size() << " pieces written to " << root.string() << "\n";
    } catch (const std::exception &e) {
        std::cerr << "make_cliparts: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

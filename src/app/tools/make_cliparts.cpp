// Writes the shipped clip-art (resources/cliparts/<category>/...) from our own drawings.
#include "app/builtins.h"
#include "app/clipart_library.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_cliparts OUT_FOLDER\n";
        return 1;
    }
    try {
        const std::filesystem::path root = argv[1];
        for (const vellora::ClipartPiece &piece : vellora::clipartPieces()) {
            const std::vector<std::uint8_t> bytes = piece.make();
            std::filesystem::create_directories(root / piece.category);
            std::ofstream out(root / piece.category / piece.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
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

// Writes the shipped card backgrounds (resources/backgrounds) from our own painters.
#include "app/background_library.h"
#include "app/builtins.h"
#include "raster/image_filer.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_backgrounds OUT_FOLDER\n";
        return 1;
    }
    try {
        const std::filesystem::path root = argv[1];
        // Creates missing parent folders too and accepts a folder that already exists.
        std::filesystem::create_directories(root);
        // Pieces are painted and saved one after another, so a failure ends the run but leaves the
        // files already written. The size is the same for each piece.
        for (const vellora::BackgroundPiece &piece : vellora::backgroundPieces())
            vellora::saveBitmapToFile((root / piece.name).string(),
                                      piece.make(vellora::kBackgroundWidth, vellora::kBackgroundHeight));
        std::cout << vellora::backgroundPieces().size() << " backgrounds written to " << root.string() << "\n";
    } catch (const std::exception &e) {
        // Reports the error and returns 1, so a calling script can detect it.
        std::cerr << "make_backgrounds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

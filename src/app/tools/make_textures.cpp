// Writes the texture collection shipped in resources/textures: one seamless 300 DPI tile per
// texture and a thumbnail of each for the browser, all drawn by our own generator.
#include "app/builtins.h"
#include "app/samples/texture_generator.h"
#include "raster/image_filer.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_textures OUT-FOLDER\n";
        return 1;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder / "thumbnails");
        for (const auto &r : vellora::textureRecipes()) {
            const vellora::Bitmap32 tile = vellora::makeTexture(r.name);
            vellora::saveBitmapToFile((folder / (r.name + ".jpg")).string(), tile);
            vellora::saveBitmapToFile((folder / "thumbnails" / (r.name + ".jpg")).string(),
                                      vellora::makeTextureThumbnail(tile));
        }
    } catch (const std::exception &e) {
        std::cerr << "make_textures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

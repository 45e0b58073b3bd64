// Writes the photo sample card (resources/samples/photo-card.vlx) and its photograph,
// painted by our own program.
#include "app/background_library.h"
#include "app/builtins.h"
#include "app/samples/photo_card.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/image_filer.h"

#include <exception>
#include <filesystem>
#include <iostream>

// Takes the resources folder, the photograph's path and the output path, in that order. The
// photograph must exist before buildPhotoCard runs, since the card is built from its path.
int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 4) {
        std::cerr << "usage: make_photo_sample RESOURCES_DIR PHOTO.jpg OUT.vlx\n";
        return 1;
    }
    try {
        const std::string photo = argv[2];
        // A photograph already at that path is reused as it is; it has to be deleted first to be
        // painted again.
        if (!std::filesystem::exists(photo))
            vellora::saveBitmapToFile(
                photo, vellora::renderLandscapePhoto(vellora::kSamplePhotoWidth, vellora::kSamplePhotoHeight));
        vellora::Document doc;
        vellora::buildPhotoCard(doc, argv[1], photo);
        vellora::saveVlxFile(doc, argv[3]);
    } catch (const std::exception &e) {
        std::cerr << "make_photo_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

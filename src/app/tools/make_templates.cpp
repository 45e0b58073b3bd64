// Writes the shipped card designs: resources/templates/<category>/ (the browser's templates),
// resources/new/<category>/ (new cards from a design), resources/newblank/<category>/ (the
// card creator's plain layouts), each ".vlx" with its ".jpg" picture beside it, and
// resources/noimage.jpg for templates without a picture.
#include "app/builtins.h"
#include "app/samples/template_designs.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/jpeg_format.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_templates RESOURCES\n";
        return 1;
    }
    const std::filesystem::path resources = argv[1];
    try {
        for (const char *set : {"templates", "new", "newblank"})
            std::filesystem::remove_all(resources / set);
        for (const vellora::TemplateDesign &design : vellora::templateDesigns()) {
            const std::filesystem::path folder = resources / design.set / design.category;
            std::filesystem::create_directories(folder);
            vellora::Document doc;
            vellora::buildTemplate(design, doc, resources.string());
            vellora::saveVlxFile(doc, folder / (design.name + ".vlx"));
        }
        vellora::Document none;
        vellora::buildNoImageCard(none);
        const vellora::Bitmap32 picture = vellora::makeVlxThumbnail(none);
        vellora::JpegFormat jpeg;
        jpeg.setQuality(80);
        std::ofstream out(resources / "noimage.jpg", std::ios::binary);
        jpeg.writeStream(&out, picture);
        if (!out)
            throw std::runtime_error("cannot write noimage.jpg");
    } catch (const std::exception &e) {
        std::cerr << "make_templates: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

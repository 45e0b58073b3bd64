// Writes the bent-text sample card shipped in resources/samples, built through the API.
#include "app/builtins.h"
#include "app/samples/bent_card.h"
#include "model/document.h"
#include "model/vlx_file.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_bent_sample OUT.vlx\n";
        return 1;
    }
    // The document is created, built and saved inside the try block, so an exception from any of
    // these steps is reported on the error stream and gives exit code 1 instead of ending the
    // program abruptly.
    try {
        vellora::Document doc;
        vellora::buildBentCard(doc);
        vellora::saveVlxFile(doc, argv[1]);
    } catch (const std::exception &e) {
        std::cerr << "make_bent_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

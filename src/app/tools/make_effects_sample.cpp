// Writes the effects sample card shipped in resources/samples, built through the API.
#include "app/builtins.h"
#include "app/samples/effects_card.h"
#include "model/document.h"
#include "model/vlx_file.h"

#include <exception>
#include <iostream>

// Builds the effects card wholly in memory and only then opens the way to argv[1], so an exception
// while building leaves that path untouched. Wrong arguments and exceptions both exit with 1.
int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 2) {
        std::cerr << "usage: make_effects_sample OUT.vlx\n";
        return 1;
    }
    try {
        vellora::Document doc;
        vellora::buildEffectsCard(doc);
        vellora::saveVlxFile(doc, argv[1]);
    } catch (const std::exception &e) {
        std::cerr << "make_effects_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

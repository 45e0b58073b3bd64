// Shape snapshots (the clipboard form) loaded into a shape of a registered class that
// sits on a document page, so the streams a snapshot brings reach a real container.
// The first byte picks the class. A snapshot the shape accepted must copy back.
#include "fuzz_support.h"
#include "model/document.h"
#include "model/shape.h"
#include "model/shape_registry.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::vector<std::string> classes = vellora::registeredShapeClasses();
    const std::string &className = classes[data[0] % classes.size()];

    vellora::Document document;
    vellora::Shape *shape = nullptr;
    {
        auto made = vellora::createShape(className);
        shape = made.get();
        if (document.addShape(std::move(made)) < 0)
            std::abort();
    }
    try {
        shape->loadFromString(vellora::fuzz::asText(data + 1, size - 1));
    } catch (const vellora::Error &) {
        return 0;
    }
    const std::string snapshot = shape->saveToString();
    auto copy = vellora::createShape(className);
    vellora::Shape *target = copy.get();
    document.addShape(std::move(copy));
    target->loadFromString(snapshot);
    return 0;
}

// Shape snapshots (the clipboard form) loaded into a shape of a registered class that
// sits on a document page, so the streams a snapshot brings reach a real container.
// The low bits of the first byte pick the class; with the high bit set the rest is the
// shape's XML alone, wrapped here, so mutations reach the shape loaders without first
// breaking the lengths around them. A snapshot the shape accepted must copy back.
#include "fuzz_support.h"
#include "model/document.h"
#include "model/shape.h"
#include "model/shape_registry.h"
#include "model/shape_snapshot.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::vector<std::string> classes = vellora::registeredShapeClasses();
    const std::string &className = classes[(data[0] & 0x7f) % classes.size()];
    std::string bytes(vellora::fuzz::asText(data + 1, size - 1));
    if (data[0] & 0x80) {
        vellora::SnapshotWriter wrap;
        wrap.putU32(0);
        wrap.putBlock(bytes);
        bytes = wrap.take();
    }

    vellora::Document document;
    vellora::Shape *shape = nullptr;
    {
        auto made = vellora::createShape(className);
        shape = made.get();
        if (document.addShape(std::move(made)) < 0)
            std::abort();
    }
    try {
        shape->loadFromString(bytes);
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

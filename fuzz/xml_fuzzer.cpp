// The XML reader on arbitrary bytes, in either encoding. What parses is walked through,
// every element's text read in each typed form, and saved; the saved text must parse
// again and save the same.
#include "fuzz_support.h"
#include "model/xml.h"

#include <cstdlib>
#include <string>

namespace {

// Reads the element's text in every typed form the loaders use; a number that reads
// must write and read back to the same value.
void readTyped(const vellora::XmlElement &e, vellora::XmlElement scratch)
{
    const vellora::XmlElement parent = e.parent();
    const std::string_view name = e.name();
    // Floats are filed with six significant digits: the first write rounds, and from then
    // on the value must stay as it is.
    scratch.writeFloat("V", parent.readFloat(name, 0.0f), 0.0f);
    const float f = scratch.readFloat("V", 0.0f);
    scratch.writeFloat("V", f, 0.0f);
    if (scratch.readFloat("V", 0.0f) != f)
        std::abort();
    const std::int32_t i = parent.readInt(name, 0);
    scratch.writeInt("V", i, 0);
    if (scratch.readInt("V", 0) != i)
        std::abort();
    const std::uint32_t h = parent.readHex(name, 0);
    scratch.writeHex("V", h, 8, 0);
    if (scratch.readHex("V", 0) != h)
        std::abort();
    (void)parent.readBool(name, false);
    (void)parent.readString(name, "");
    try {
        (void)parent.readColor(name, 0);
    } catch (const vellora::XmlError &) {
    }
    try {
        (void)parent.readBinary(name);
    } catch (const vellora::Error &) {
    }
}

void walk(const vellora::XmlElement &root, vellora::XmlElement scratch)
{
    // Iterative: the reader itself sets no depth limit on plain elements.
    (void)root.name();
    (void)root.attribute("Name");
    vellora::XmlElement e = root.firstChild();
    while (e) {
        (void)e.text();
        (void)e.attribute("Name");
        readTyped(e, scratch);
        if (vellora::XmlElement c = e.firstChild()) {
            e = c;
            continue;
        }
        while (!(e == root) && !e.nextSibling())
            e = e.parent();
        if (e == root)
            break;
        e = e.nextSibling();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string saved;
    try {
        const vellora::XmlDocument doc = vellora::XmlDocument::parse(vellora::fuzz::asText(data, size));
        vellora::XmlDocument scratch = vellora::XmlDocument::withRoot("Scratch");
        walk(doc.root(), scratch.root());
        saved = doc.save(vellora::XmlLayout::Compact);
    } catch (const vellora::Error &) {
        return 0;
    }
    const vellora::XmlDocument again = vellora::XmlDocument::parse(saved);
    if (again.save(vellora::XmlLayout::Compact) != saved)
        std::abort();
    return 0;
}

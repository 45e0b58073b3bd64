// The XML reader on arbitrary bytes, in either encoding. What parses is walked through
// and saved; the saved text must parse again and save the same.
#include "fuzz_support.h"
#include "model/xml.h"

#include <cstdlib>
#include <string>

namespace {

void walk(const vellora::XmlElement &root)
{
    // Iterative: the reader itself sets no depth limit on plain elements.
    vellora::XmlElement e = root;
    while (e) {
        (void)e.name();
        (void)e.text();
        (void)e.attribute("Name");
        (void)e.readString("ClassName", "");
        (void)e.readInt("Left", 0);
        (void)e.readFloat("Width", 0.0f);
        (void)e.readHex("Color", 0);
        if (vellora::XmlElement c = e.firstChild()) {
            e = c;
            continue;
        }
        while (e && !e.nextSibling() && !(e == root))
            e = e.parent();
        if (!e || e == root)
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
        walk(doc.root());
        saved = doc.save(vellora::XmlLayout::Compact);
    } catch (const vellora::Error &) {
        return 0;
    }
    const vellora::XmlDocument again = vellora::XmlDocument::parse(saved);
    if (again.save(vellora::XmlLayout::Compact) != saved)
        std::abort();
    return 0;
}

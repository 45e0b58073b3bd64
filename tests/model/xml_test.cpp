/*
 * Checks an XML document model by building small trees through element handles or parsing literal
 * text, saving them, and comparing the exact bytes or the values read back. A document owns the
 * tree and hands out its root; elements add, find and remove children and carry typed read and
 * write calls. Text is UTF-8 in memory and windows-1252 in the saved file, so several tests follow
 * one string through both conversions. The typed writers take the value and, binary data aside,
 * the default that the matching reader will fall back on, and they leave out an element whose
 * value equals it.
 */
#include "model/xml.h"

#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellora {
namespace {

using namespace std::string_literals;

// Expected start of saved output in both layouts. It carries no line break because Compact puts
// the root straight after it, while Readable adds CR LF first.
const std::string kDecl = R"(<?xml version="1.0" encoding="windows-1252"?>)";

// The result is a separate document built from the saved bytes alone, so nothing from the source
// tree can hide a loss. Callers that go on to use its elements keep it in a named variable.
XmlDocument roundTrip(const XmlDocument &doc, XmlLayout layout) { return XmlDocument::parse(doc.save(layout)); }

TEST(XmlDocument, ReadableAndCompactBytes)
{
    XmlDocument doc = XmlDocument::withRoot("Document");
    XmlElement root = doc.root();
    root.setAttribute("Version", "3");
    XmlElement page = root.addChild("Page");
    // The last argument is the default. 12.5 differs from 0, so an element is written; passing
    // 12.5 as the default too would leave Page without it.
    page.writeFloat("DocLeft", 12.5f, 0.0f);
    page.addChild("Empty");
    root.writeBool("Modified", true, false);

    EXPECT_EQ(doc.save(XmlLayout::Readable), kDecl + "\r\n"
                                                     "<Document Version=\"3\">\r\n"
                                                     "  <Page>\r\n"
                                                     "    <DocLeft>12.5</DocLeft>\r\n"
                                                     "    <Empty/>\r\n"
                                                     "  </Page>\r\n"
                                                     "  <Modified>True</Modified>\r\n"
                                                     "</Document>\r\n");
    EXPECT_EQ(doc.save(XmlLayout::Compact), kDecl +
                                                "<Document Version=\"3\"><Page><DocLeft>12.5</DocLeft><Empty/></Page>"
                                                "<Modified>True</Modified></Document>");
    // Layout whitespace means nothing to the reader: both forms load to the same tree.
    EXPECT_EQ(roundTrip(doc, XmlLayout::Readable).save(XmlLayout::Compact), doc.save(XmlLayout::Compact));
    // Saving in the other layout than the one just loaded shows that indentation was not kept as
    // text: stray blanks would turn up in the compact bytes or double the line breaks in the
    // readable ones.
    EXPECT_EQ(roundTrip(doc, XmlLayout::Compact).save(XmlLayout::Readable), doc.save(XmlLayout::Readable));
}

TEST(XmlDocument, Windows1252HighBytesBothWaysThroughAWholeDocument)
{
    std::string high;
    // The counter is an int so that it can pass 0xFF and end the loop; one byte could never hold a
    // value above that.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    // The same 128 bytes stand in an attribute and in an element's text, so both conversion paths
    // are covered.
    const std::string file = kDecl + "<Root Name=\"" + high + "\"><Text>" + high + "</Text></Root>";

    const XmlDocument doc = XmlDocument::parse(file);
    const std::string_view text = doc.root().child("Text").text();
    // Offsets count UTF-8 bytes. Byte 0x80 becomes the euro sign, three bytes at 0 to 2, so the
    // character for 0x81 starts at 3 and takes two.
    EXPECT_EQ(text.substr(0, 3), "\u20AC"); // 0x80
    EXPECT_EQ(text.substr(3, 2), "\u0081"); // undefined byte kept as its C1 control
    EXPECT_EQ(text.substr(text.size() - 2), "\u00FF");
    // The file spells the attribute "Name"; finding it as "name" shows that attribute lookup
    // ignores case.
    EXPECT_EQ(doc.root().attribute("name"), text);
    EXPECT_EQ(doc.save(XmlLayout::Compact), file);
}

TEST(XmlDocument, CharactersOutsideTheCodePageAreWrittenAsReferences)
{
    XmlDocument doc = XmlDocument::withRoot("Root");
    // Sharp s and the euro sign have a windows-1252 byte, 0xDF and 0x80. The two Chinese
    // characters and the emoji have none and need decimal references: U+4E2D is 20013, and U+1F600
    // is 128512 as one number, not a surrogate pair.
    doc.root().writeString("Text", "Stra\u00DFe \u4E2D\u6587 \u20AC \U0001F600", "");
    doc.root().setAttribute("Title", "\u0394");
    const std::string bytes = doc.save(XmlLayout::Compact);
    // The literal is split after \xDF because a hex escape takes in each hex digit that follows,
    // and the next letter, e, is one.
    EXPECT_EQ(bytes, kDecl + "<Root Title=\"&#916;\"><Text>Stra\xDF"
                             "e &#20013;&#25991; \x80 &#128512;</Text></Root>");
    const XmlDocument back = XmlDocument::parse(bytes);
    EXPECT_EQ(back.root().readString("Text", ""), "Stra\u00DFe \u4E2D\u6587 \u20AC \U0001F600");
    EXPECT_EQ(back.root().attribute("Title"), "\u0394");
}

TEST(XmlDocument, Utf8IsTakenAsItStandsWhenDeclaredOrMarked)
{
    const std::string body = "<Root><T>\u20AC\u00E9</T></Root>";
    // The three inputs are a plain declaration, one with single quotes, lower case and blanks
    // around the equals sign, and a byte order mark with no declaration at all.
    for (const std::string &file : {R"(<?xml version="1.0" encoding="UTF-8"?>)" + body,
                                    R"(<?xml version='1.0' encoding = 'utf-8' ?>)" + body, "\xEF\xBB\xBF" + body}) {
        const XmlDocument doc = XmlDocument::parse(file);
        EXPECT_EQ(doc.root().child("T").text(), "\u20AC\u00E9") << file;
        // Always written back as windows-1252.
        EXPECT_EQ(doc.save(XmlLayout::Compact), kDecl + "<Root><T>\x80\xE9</T></Root>");
    }
    // Without a declaration the bytes are windows-1252.
    const XmlDocument plain = XmlDocument::parse("<Root>\xE9</Root>");
    // A lone 0xE9 before "<" is not valid UTF-8, so the expected character can only come from
    // reading the byte as windows-1252.
    EXPECT_EQ(plain.root().text(), "\u00E9");
}

TEST(XmlDocument, SpecialCharactersSurviveBothLayouts)
{
    // Holds markup characters, both quote marks, a tab, and CR LF, LF and CR on their own.
    // Standard XML reading folds line ends to LF and turns breaks and tabs in attributes into
    // blanks, so the writer has to protect them for the text to come back unchanged.
    const std::string tricky = "a & b < c > d \"q\" 'a'\ttab\r\nline\nnext\rcr";
    XmlDocument doc = XmlDocument::withRoot("Root");
    doc.root().writeString("Text", tricky, "");
    // A value of one blank looks just like layout whitespace, which the reader drops, yet it has
    // to survive as a value.
    doc.root().writeString("Space", " ", "");
    doc.root().writeString("Padded", "  x  ", "");
    doc.root().setAttribute("Attr", tricky);
    for (XmlLayout layout : {XmlLayout::Readable, XmlLayout::Compact}) {
        const XmlDocument back = roundTrip(doc, layout);
        // The fallback "default" differs from the stored texts, so an element lost on the way
        // shows up as a failure.
        EXPECT_EQ(back.root().readString("Text", "default"), tricky);
        EXPECT_EQ(back.root().readString("Space", "default"), " ");
        EXPECT_EQ(back.root().readString("Padded", "default"), "  x  ");
        EXPECT_EQ(back.root().attribute("Attr"), tricky);
    }
}

TEST(XmlDocument, MixedContentIsNotReindented)
{
    const XmlDocument doc = XmlDocument::parse("<R><P>a<b>x</b> c</P><Q/></R>");
    // P holds text beside its child, and a line break inside it would become part of that text, so
    // it stays on one line. R holds only elements, so P and Q are each indented on their own line.
    EXPECT_EQ(doc.save(XmlLayout::Readable), kDecl + "\r\n<R>\r\n  <P>a<b>x</b> c</P>\r\n  <Q/>\r\n</R>\r\n");
}

TEST(XmlDocument, MalformedInputThrows)
{
    // In order: empty input, blanks only, an unclosed root, a closing tag that does not match, a
    // declaration without a root, an unquoted attribute value, and a second root.
    for (const std::string &bad : {""s, "   "s, "<Root>"s, "<Root><A></Root>"s, "<?xml version=\"1.0\"?>"s,
                                   "<Root a=1/>"s, "<Root></Root><Second/>"s}) {
        EXPECT_THROW(XmlDocument::parse(bad), XmlError) << bad;
    }
    try {
        // "<R>" fills bytes 0 to 2, the three 0xE9 bytes 3 to 5 and "</" 6 and 7, so the wrong
        // name starts at 8. After conversion each accented letter takes two bytes, and the same
        // place would be 11.
        XmlDocument::parse("<R>\xE9\xE9\xE9</X>");
        FAIL() << "no error";
    } catch (const XmlError &e) {
        // The offset counts the file's own bytes, not the converted text.
        EXPECT_NE(std::string(e.what()).find("at offset 8"), std::string::npos) << e.what();
    }
}

TEST(XmlElement, NavigationIsCaseInsensitiveAndSkipsText)
{
    XmlDocument doc =
        XmlDocument::parse("<Page>text<Shape n=\"1\"/><Effect/><SHAPE N=\"2\"/>more<shape n=\"3\"/></Page>");
    XmlElement page = doc.root();
    // The two pieces of text between the elements are not counted, and the iteration and sibling
    // steps below pass over them too.
    EXPECT_EQ(page.childCount(), 4u);
    std::string seen;
    for (XmlElement s : page.children("Shape"))
        seen += s.attribute("N");
    EXPECT_EQ(seen, "123");
    std::string names;
    for (XmlElement e : page.children())
        names += std::string(e.name()) + ",";
    // Names come back as the file spells them; only the comparison ignores case.
    EXPECT_EQ(names, "Shape,Effect,SHAPE,shape,");
    EXPECT_TRUE(page.child("effect").hasName("EFFECT"));
    // A name must match over its full length: neither a shorter nor a longer one finds Effect.
    EXPECT_FALSE(page.child("Effec"));
    EXPECT_FALSE(page.child("EffectX"));
    EXPECT_EQ(page.firstChild().nextSibling().name(), "Effect");
    EXPECT_TRUE(page.children("Mask").empty());
    EXPECT_EQ(page.child("Effect").parent(), page);
    // The root's parent is a null handle, so a walk upwards ends there.
    EXPECT_FALSE(page.parent());
}

TEST(XmlElement, EditingAndDepth)
{
    XmlDocument doc = XmlDocument::withRoot("Root");
    XmlElement root = doc.root();
    XmlElement a = root.addChild("A");
    XmlElement b = a.addChild("B");
    XmlElement c = b.addChild("C");
    EXPECT_EQ(root.depth(), 0);
    EXPECT_EQ(c.depth(), 3);
    // A null handle reports -1, which keeps it apart from the root's 0.
    EXPECT_EQ(XmlElement().depth(), -1);

    root.addChild("A");
    root.addChild("Z");
    // Removes both A elements, the first with B and C below it, and leaves Z. The handles a, b and
    // c are not used after this.
    root.removeChildren("a");
    EXPECT_EQ(root.childCount(), 1u);
    EXPECT_TRUE(root.removeChild(root.child("Z")));
    // The return value tells whether something was removed, so a null handle gives false and
    // leaves the tree alone.
    EXPECT_FALSE(root.removeChild(XmlElement()));
    EXPECT_EQ(doc.save(XmlLayout::Compact), kDecl + "<Root/>");

    root.setAttribute("X", "1");
    root.setAttribute("x", "2"); // same attribute
    EXPECT_EQ(root.attribute("X"), "2");
    root.removeAttribute("X");
    EXPECT_FALSE(root.hasAttribute("x"));
    root.setText("hello");
    // Setting empty text takes the earlier text away, so the element is saved in its short form
    // again.
    root.setText("");
    EXPECT_EQ(doc.save(XmlLayout::Compact), kDecl + "<Root/>");

    // A null handle reads defaults and ignores writes.
    XmlElement none = root.child("Missing");
    none.writeInt("X", 5, 0);
    EXPECT_EQ(none.readInt("X", 7), 7);
    // Adding below a null handle gives another null handle, so a chain of calls can go on without
    // a check at each step.
    EXPECT_FALSE(none.addChild("Y"));
}

TEST(XmlElement, DeepNestingIsWrittenAndReadWithoutRecursion)
{
    // Readable indentation grows with the square of the depth, so it gets a shallower tree.
    for (const auto &[layout, levels] : {std::pair{XmlLayout::Compact, 100000}, std::pair{XmlLayout::Readable, 2000}}) {
        XmlDocument doc = XmlDocument::withRoot("Shape");
        XmlElement e = doc.root();
        // Each pass goes one level below the last element, so the deepest one ends at a depth
        // equal to levels. Code calling itself once per level could run out of stack here.
        for (int i = 0; i < levels; ++i)
            e = e.addChild("Shape");
        const XmlDocument back = roundTrip(doc, layout);
        XmlElement deepest = back.root();
        while (XmlElement next = deepest.firstChild())
            deepest = next;
        EXPECT_EQ(deepest.depth(), levels);
        // Neither saving nor parsing applies kMaxXmlNestingDepth: trees deeper than it come back
        // whole.
        EXPECT_GT(deepest.depth(), kMaxXmlNestingDepth);
    }
}

TEST(XmlValueForms, Reading)
{
    const XmlDocument doc =
        XmlDocument::parse("<R><B1>True</B1><B2>y</B2><B3>No</B3><B4>0</B4><B5>false</B5><B6></B6><B7>Yes</B7>"
                           "<I1>42</I1><I2>$FF</I2><I3>abc</I3><I4>-7</I4><I5>$666666C0</I5>"
                           "<F1>2,5</F1><F2>abc</F2><F3>nan</F3><F4>inf</F4><F5>1e39</F5><F6>5E-3</F6>"
                           "<C1>$00FF0000</C1><C2>255</C2><C3>zz</C3><S1>text</S1><S2/></R>");
    const XmlElement r = doc.root();
    EXPECT_TRUE(r.readBool("B1", false));
    EXPECT_TRUE(r.readBool("b2", false));
    EXPECT_FALSE(r.readBool("B3", true));
    EXPECT_TRUE(r.readBool("B4", true)) << "'0' is neither: the default";
    // B4 is read with both defaults, since one result alone could not tell "the default" from a
    // fixed true or false.
    EXPECT_FALSE(r.readBool("B4", false));
    EXPECT_FALSE(r.readBool("B5", true));
    EXPECT_TRUE(r.readBool("B6", true));
    EXPECT_TRUE(r.readBool("B7", false));
    EXPECT_TRUE(r.readBool("Missing", true));

    EXPECT_EQ(r.readInt("I1", 0), 42);
    // A leading $ marks hexadecimal: $FF is 15 * 16 + 15 = 255.
    EXPECT_EQ(r.readInt("I2", 0), 255);
    EXPECT_EQ(r.readInt("I3", 9), 9);
    EXPECT_EQ(r.readInt("I4", 0), -7);
    EXPECT_EQ(r.readHex("I5", 0), 0x666666C0u);
    EXPECT_EQ(r.readInt("Missing", 3), 3);

    // A comma is accepted as the decimal sign.
    EXPECT_EQ(r.readFloat("F1", 0), 2.5f);
    // Words, nan and inf give the default, and so does 1e39, which is beyond the largest float of
    // about 3.4e38.
    for (const char *name : {"F2", "F3", "F4", "F5", "Missing"})
        EXPECT_EQ(r.readFloat(name, 1.25f), 1.25f) << name;
    EXPECT_EQ(r.readFloat("F6", 0), 0.005f);

    EXPECT_EQ(colorValue(r.readColor("C1", Color{})), 0x00FF0000u);
    EXPECT_EQ(colorValue(r.readColor("C2", Color{})), 255u);
    EXPECT_EQ(colorValue(r.readColor("Missing", colorFromValue(0x123456u))), 0x123456u);
    // Unlike a bad number, an unreadable colour throws; the default serves only for a missing
    // element.
    EXPECT_THROW(r.readColor("C3", Color{}), XmlError);

    EXPECT_EQ(r.readString("S1", "d"), "text");
    EXPECT_EQ(r.readString("S2", "d"), "") << "present but empty is not missing";
    EXPECT_EQ(r.readString("Missing", "d"), "d");
}

TEST(XmlValueForms, WrittenTextOfEachKind)
{
    XmlDocument doc = XmlDocument::withRoot("R");
    XmlElement r = doc.root();
    r.writeBool("Visible", false, true);
    r.writeInt("Count", -12, 0);
    // The third argument is the number of digits and the fourth the default, so 0x80 with two
    // digits gives $80.
    r.writeHex("MasterAlpha", 0x80, 2, 255);
    // A system colour is saved as its resolved value in eight digits, not as a name or index.
    r.writeColor("FillColor", systemColor(scBtnFace), Color{});
    r.writeColor("LineColor", colorFromValue(0x000000FFu), Color{});
    r.writeFloat("DocAngle", 0.005f, 0);
    r.writeString("Name", "tlo", "");
    // Enumerations are stored by their number, so reordering the constants would change what saved
    // files mean.
    r.writeEnum("Mode", vmZoom, vmBrowse);
    EXPECT_EQ(doc.save(XmlLayout::Compact),
              kDecl + "<R><Visible>False</Visible><Count>-12</Count><MasterAlpha>$80</MasterAlpha>"
                      "<FillColor>$00C8D0D4</FillColor><LineColor>$000000FF</LineColor><DocAngle>5E-3</DocAngle>"
                      "<Name>tlo</Name><Mode>3</Mode></R>");
}

TEST(XmlValueForms, DefaultsAreOmittedAndReadBack)
{
    // Leaving out defaults works only while reader and writer name the same one: a file without
    // the element loads whatever the reader passes.
    XmlDocument doc = XmlDocument::withRoot("R");
    XmlElement r = doc.root();
    r.writeBool("B", true, true);
    r.writeInt("I", 5, 5);
    r.writeHex("H", 0x666666C0u, 8, 0x666666C0u);
    r.writeColor("C", systemColor(scWindow), systemColor(scWindow));
    r.writeFloat("F", 10.0f, 10.0f);
    r.writeString("S", "x", "x");
    r.writeBinary("D", {});
    r.writeEnum("Q", sfLinear, sfLinear);
    EXPECT_EQ(doc.save(XmlLayout::Compact), kDecl + "<R/>");

    const XmlDocument backDoc = roundTrip(doc, XmlLayout::Compact);
    const XmlElement back = backDoc.root();
    EXPECT_TRUE(back.readBool("B", true));
    EXPECT_EQ(back.readInt("I", 5), 5);
    EXPECT_EQ(back.readHex("H", 0x666666C0u), 0x666666C0u);
    EXPECT_EQ(colorValue(back.readColor("C", systemColor(scWindow))), colorValue(systemColor(scWindow)));
    EXPECT_EQ(back.readFloat("F", 10.0f), 10.0f);
    EXPECT_EQ(back.readString("S", "x"), "x");
    EXPECT_TRUE(back.readBinary("D").empty());
    EXPECT_EQ(back.readEnum("Q", sfLinear), sfLinear);

    // A value that differs from the read default is written even when it is zero,
    // so a zero margin does not reopen as the 10 mm the reader falls back on.
    r.writeFloat("Margin", 0.0f, 10.0f);
    r.writeColor("PageColor", Color{}, colorFromValue(0x00FFFFFFu));
    const XmlDocument zeroDoc = roundTrip(doc, XmlLayout::Compact);
    const XmlElement zero = zeroDoc.root();
    EXPECT_EQ(zero.readFloat("Margin", 10.0f), 0.0f);
    EXPECT_EQ(colorValue(zero.readColor("PageColor", colorFromValue(0x00FFFFFFu))), 0u);

    // Writing the default over an earlier value removes the element.
    r.writeFloat("Margin", 10.0f, 10.0f);
    EXPECT_FALSE(r.child("Margin"));
    // Writing again replaces rather than duplicates.
    r.writeInt("I", 1, 5);
    // "i" finds the element written as "I" and replaces its value, so 2 is read back and one
    // element remains.
    r.writeInt("i", 2, 5);
    EXPECT_EQ(r.children("I").begin() == r.children("I").end(), false);
    EXPECT_EQ(r.readInt("I", 5), 2);
    std::size_t count = 0;
    for (XmlElement e : r.children("I"))
        count += e ? 1 : 0;
    EXPECT_EQ(count, 1u);
}

TEST(XmlValueForms, EveryFormRoundTrips)
{
    // 1000 bytes run through each byte value, since 37 is odd and the pattern repeats only after
    // 256 steps. The length leaves one byte over after groups of three, so Base64 padding is
    // covered too.
    std::vector<std::uint8_t> blob(1000);
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = std::uint8_t(i * 37 + 11);

    XmlDocument doc = XmlDocument::withRoot("R");
    XmlElement r = doc.root();
    // None of these equals the default of -1, so each is written. They are compared exactly, so
    // the text must carry enough digits to give back the same float.
    const float floats[] = {12.5f, 0.4f, 50.8f, 90.0f, -0.0001f, 0.005f, 1e9f, 359.999f};
    for (std::size_t i = 0; i < std::size(floats); ++i)
        r.writeFloat(std::string{'F', char('0' + i)}, floats[i], -1.0f);
    r.writeBool("B", false, true);
    // The smallest 32-bit integer has no positive counterpart, so formatting it by negating first
    // would overflow.
    r.writeInt("I", std::numeric_limits<std::int32_t>::min(), 0);
    r.writeHex("H", 0xFFFFFFFFu, 8, 0);
    r.writeColor("C", colorFromValue(0x00A1B2C3u), Color{});
    r.writeString("S", "multi\r\nline\n\u20AC text", "");
    r.writeBinary("D", blob);
    r.writeEnum("U", ruNone, ruMilli);

    for (XmlLayout layout : {XmlLayout::Readable, XmlLayout::Compact}) {
        const XmlDocument bDoc = roundTrip(doc, layout);
        const XmlElement b = bDoc.root();
        for (std::size_t i = 0; i < std::size(floats); ++i)
            EXPECT_EQ(b.readFloat(std::string{'F', char('0' + i)}, -1.0f), floats[i]) << floats[i];
        EXPECT_FALSE(b.readBool("B", true));
        EXPECT_EQ(b.readInt("I", 0), std::numeric_limits<std::int32_t>::min());
        EXPECT_EQ(b.readHex("H", 0), 0xFFFFFFFFu);
        EXPECT_EQ(colorValue(b.readColor("C", Color{})), 0x00A1B2C3u);
        EXPECT_EQ(b.readString("S", ""), "multi\r\nline\n\u20AC text");
        EXPECT_EQ(b.readBinary("D"), blob);
        EXPECT_EQ(b.readEnum("U", ruMilli), ruNone);
    }
}

TEST(XmlValueForms, BinaryAndEnumerationErrors)
{
    const XmlDocument doc = XmlDocument::parse("<R><D>Zm9v!</D><E>9</E><N>-1</N></R>");
    // "Zm9v" alone decodes to three bytes; the "!" after it makes the whole value fail rather than
    // return the part that was readable.
    EXPECT_THROW(doc.root().readBinary("D"), Base64Error);
    EXPECT_TRUE(doc.root().readBinary("Missing").empty());
    // Neither 9 nor -1 is accepted as a value of the enumeration asked for, so the caller's
    // default comes back instead of an invalid constant.
    EXPECT_EQ(doc.root().readEnum("E", hmGrid), hmGrid);
    EXPECT_EQ(doc.root().readEnum("N", dtPrinter), dtPrinter);
}

} // namespace
} // namespace vellora

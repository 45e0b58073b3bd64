/*
 * Checks that a shape tree survives being written out and read back: as XML, as a clone, as a
 * snapshot string and as an undo record. Trees are compared through the compact XML text they
 * produce, so a changed value shows up as changed text. A fake document attached to the top shape
 * collects load errors, undo and redo commands, and owns the container that snapshot streams come
 * from and go to. The test shape classes must be registered before a load, because shapes are
 * created by class name.
 */
#include "model/shape.h"
#include "model/shape_error.h"
#include "model/shape_registry.h"
#include "model/shape_snapshot.h"
#include "model/xml.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vellora {
namespace {

using test::FakeDocument;
using test::RectTestShape;

// Registration runs once, before the first test of the suite. Without it TestRectShape would be an
// unknown name, the child would load as a base shape, and the cast to RectTestShape further down
// would be invalid.
class ShapeFiling : public testing::Test {
protected:
    static void SetUpTestSuite() { test::registerTestShapes(); }
};

std::string xmlOf(const Shape &s)
{
    XmlDocument doc = XmlDocument::withRoot("shape");
    XmlElement root = doc.root();
    s.saveToXml(root);
    return doc.save(XmlLayout::Compact);
}

std::unique_ptr<Shape> loadXml(const std::string &xml)
{
    XmlDocument doc = XmlDocument::parse(xml);
    return Shape::createFromXml(doc.root());
}

// A small tree with non-default values everywhere the base files something.
std::unique_ptr<Shape> sampleTree()
{
    auto group = std::make_unique<Shape>();
    group->setDocBounds(1.5f, 2.25f, 60, 40, 12.5f);
    group->setName("Logo & <name>");
    group->setTag(-7);
    group->setMasterAlpha(0x80);
    group->setCurbs(0.5f, 1, 0, 2);
    group->setAllowRotate(false);
    group->setConstraint({1, 2, 300, 400});
    group->setAnchors(anPosXProp | anBottomLock);
    // Mirroring comes after the angle and changes it: 12.5 becomes 347.5, just as 30 becomes 330
    // in the geometry tests. That is why the tests compare with docAngle() of the tree and not
    // with 12.5.
    group->setMirrored(true);
    auto rect = std::make_unique<RectTestShape>();
    rect->setDocBounds(3, 4, 5, 6, 0);
    rect->setVisible(false);
    rect->stream = "TMP0000001.png";
    group->addChild(std::move(rect));
    auto inner = std::make_unique<Shape>();
    inner->setGrouped(true);
    inner->addChild(std::make_unique<Shape>());
    group->addChild(std::move(inner));
    return group;
}

// Equal text proves that loading lost nothing that saving writes, but a value missing from both
// texts would go unnoticed. The direct comparisons of name, anchors, angle, alpha and margins
// close that gap.
TEST_F(ShapeFiling, SaveLoadSaveGivesIdenticalBytes)
{
    const auto tree = sampleTree();
    const std::string first = xmlOf(*tree);
    const auto loaded = loadXml(first);
    EXPECT_EQ(xmlOf(*loaded), first);
    ASSERT_EQ(loaded->childCount(), 2);
    EXPECT_EQ(loaded->child(0)->className(), "TestRectShape");
    EXPECT_FALSE(loaded->child(0)->isVisible());
    EXPECT_EQ(loaded->name(), "Logo & <name>");
    EXPECT_EQ(loaded->anchors(), anPosXProp | anBottomLock);
    EXPECT_FLOAT_EQ(loaded->docAngle(), tree->docAngle());
    EXPECT_EQ(loaded->masterAlpha(), 0x80);
    EXPECT_EQ(loaded->effectiveMargins(), tree->effectiveMargins());
}

TEST_F(ShapeFiling, DefaultsAreOmittedAndTheFormIsAsFiled)
{
    Shape s;
    s.setBoundsKeepAngle(0, 0, 12.5f, 0);
    s.setMasterAlpha(0x0A);
    const std::string xml = xmlOf(s);
    EXPECT_NE(xml.find("<ClassName>TdtpShape</ClassName>"), std::string::npos);
    // Anchors are written even at their default value, unlike the properties in the loop below.
    EXPECT_NE(xml.find("<Anchors><default>True</default><LeftLock>True</LeftLock><TopLock>True</TopLock></Anchors>"),
              std::string::npos);
    EXPECT_NE(xml.find("<DocWidth>12.5</DocWidth>"), std::string::npos);
    EXPECT_NE(xml.find("<MasterAlpha>$0A</MasterAlpha>"), std::string::npos);
    // The search text includes both angle brackets, so looking for Name does not hit the ClassName
    // element, which is present.
    for (const char *omitted : {"DocLeft", "DocHeight", "AllowMove", "Visible", "Name", "Tag", "Flipped"})
        EXPECT_EQ(xml.find("<" + std::string(omitted) + ">"), std::string::npos) << omitted;
}

// The child names a class the registry does not know, yet it must load as a base shape with its
// position and size. Its width also has a decimal comma: 6,5 is read as 6.5.
TEST_F(ShapeFiling, UnknownClassLoadsAsBaseShapeWithItsGeometry)
{
    const auto s = loadXml("<shape><ClassName>TdtpShape</ClassName><Shape Index=\"1\">"
                           "<ClassName>TdtpFancyNewShape</ClassName><DocLeft>4</DocLeft><DocTop>5</DocTop>"
                           "<DocWidth>6,5</DocWidth><DocHeight>7</DocHeight></Shape></shape>");
    ASSERT_EQ(s->childCount(), 1);
    const Shape *c = s->child(0);
    EXPECT_EQ(c->className(), "TdtpShape");
    EXPECT_EQ(c->docLeft(), 4);
    EXPECT_EQ(c->docTop(), 5);
    EXPECT_EQ(c->docWidth(), 6.5f);
    EXPECT_EQ(c->docHeight(), 7);
    EXPECT_EQ(c->anchors(), kDefaultAnchors); // no "Anchors" element: kept
}

TEST_F(ShapeFiling, FailingChildIsReportedAndDroppedSiblingsLoad)
{
    // Declared before the page so that it is destroyed after it; the page holds a plain pointer to
    // it.
    FakeDocument doc;
    Shape page;
    page.setDocument(&doc);
    XmlDocument x = XmlDocument::parse("<shape><Shape><ClassName>TestFailingShape</ClassName></Shape>"
                                       "<Shape><DocLeft>9</DocLeft></Shape></shape>");
    page.loadFromXml(x.root());
    ASSERT_EQ(page.childCount(), 1);
    EXPECT_EQ(page.child(0)->docLeft(), 9);
    ASSERT_EQ(doc.loadErrors.size(), 1u);
    EXPECT_EQ(doc.loadErrors[0], "cannot load this");
    EXPECT_EQ(doc.loadsSeen, 2); // the page and its loaded child
}

// The first Shape element has no ClassName, so a newly created shape would be a base shape and
// load without trouble. The one load error therefore shows that the element went into the kept
// child. That child must survive its own failure, whereas an ordinary failing child is dropped.
TEST_F(ShapeFiling, ReusedKeptChildIsNotDeletedWhenItFails)
{
    FakeDocument doc;
    Shape group;
    group.setDocument(&doc);
    group.addChild(std::make_unique<test::FailingTestShape>());
    group.child(0)->setKeepOnClear(true);
    group.addChild(std::make_unique<Shape>());
    XmlDocument x = XmlDocument::parse("<shape><Shape/><Shape><DocTop>3</DocTop></Shape></shape>");
    group.loadFromXml(x.root());
    ASSERT_EQ(group.childCount(), 2);
    EXPECT_EQ(group.child(0)->className(), "TestFailingShape");
    EXPECT_EQ(group.child(1)->docTop(), 3);
    EXPECT_EQ(doc.loadErrors.size(), 1u);
}

TEST_F(ShapeFiling, MissingNodeIsAnError)
{
    Shape s;
    try {
        s.loadFromXml(XmlElement());
        FAIL();
    } catch (const ShapeError &e) {
        EXPECT_STREQ(e.what(), "XML Node is not assigned");
    }
}

// The 200 levels must exceed kMaxXmlNestingDepth for this to test anything. Levels up to the cap
// stay in the tree, and the first one beyond it gives a single error because nothing inside it is
// visited.
TEST_F(ShapeFiling, NestingBeyondTheCapIsReportedNotRecursed)
{
    std::string xml = "<shape>";
    for (int i = 0; i < 200; ++i)
        xml += "<Shape>";
    for (int i = 0; i < 200; ++i)
        xml += "</Shape>";
    xml += "</shape>";
    FakeDocument doc;
    Shape page;
    page.setDocument(&doc);
    XmlDocument x = XmlDocument::parse(xml);
    page.loadFromXml(x.root());
    int depth = 0;
    for (const Shape *s = &page; s->childCount() > 0; s = s->child(0))
        ++depth;
    EXPECT_EQ(depth, kMaxXmlNestingDepth);
    ASSERT_EQ(doc.loadErrors.size(), 1u);
    EXPECT_EQ(doc.loadErrors[0], kShapesNestedTooDeeply);
}

TEST_F(ShapeFiling, CloneKeepsClassAndValues)
{
    const auto tree = sampleTree();
    const auto copy = tree->child(0)->clone();
    EXPECT_EQ(copy->className(), "TestRectShape");
    EXPECT_EQ(xmlOf(*copy), xmlOf(*tree->child(0)));
}

// ---- Snapshot strings ----------------------------------------------------------------------------

std::uint32_t u32At(const std::string &s, std::size_t at)
{
    std::uint32_t v = 0;
    // Copying avoids a misaligned read. The number comes out in the machine's byte order, and at +
    // 4 must not exceed the string's size.
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Without a document there is no container to take streams from, so the count is 0 although the
// rectangle names a stream. Bytes 0 to 3 then hold the count, bytes 4 to 7 the XML length, and the
// XML runs from byte 8 to the end.
TEST_F(ShapeFiling, DetachedSnapshotHasNoStreamsAndReloadsEqual)
{
    const auto tree = sampleTree();
    const std::string snap = tree->saveToString();
    ASSERT_GE(snap.size(), 8u);
    EXPECT_EQ(u32At(snap, 0), 0u);
    EXPECT_EQ(u32At(snap, 4), snap.size() - 8);
    EXPECT_EQ(snap.substr(8, 5), "<?xml");
    Shape copy;
    copy.loadFromString(snap);
    EXPECT_EQ(xmlOf(copy), xmlOf(*tree));
    copy.loadFromString(""); // nothing
    EXPECT_EQ(copy.childCount(), 2);
}

TEST_F(ShapeFiling, SnapshotCarriesListedStreamsIntoAnotherDocument)
{
    FakeDocument from, to;
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5};
    from.container.writeStream("TMP0000001.png", data);
    Shape page;
    page.setDocument(&from);
    page.addChild(sampleTree());
    const std::string snap = page.child(0)->saveToString();
    EXPECT_EQ(u32At(snap, 0), 1u);

    Shape target;
    target.setDocument(&to);
    target.loadFromString(snap);
    EXPECT_EQ(to.container.readStream("TMP0000001.png"), data);
    EXPECT_EQ(target.childCount(), 2);

    // The same name already holds other bytes there: both are kept, the shape is remapped.
    const std::vector<std::uint8_t> other = {9, 9};
    to.container.writeStream("TMP0000001.png", other);
    Shape second;
    second.setDocument(&to);
    second.loadFromString(snap);
    EXPECT_EQ(to.container.readStream("TMP0000001.png"), other);
    // The cast is valid because the child was created through its registered class name. The new
    // stream name is not predictable, so the test asks only that it differs and leads to the data.
    const auto *rect = static_cast<const RectTestShape *>(second.child(0));
    EXPECT_NE(rect->stream, "TMP0000001.png");
    EXPECT_EQ(to.container.readStream(rect->stream), data);
}

// Builds a snapshot by hand: (name, data) pairs, then the XML.
std::string snapshotOf(const std::vector<std::pair<std::string, std::string>> &streams, const std::string &xml)
{
    // A block is its length in four bytes followed by its content. For one stream TMP1.png holding
    // abc, the count takes bytes 0 to 3, the name length 8 bytes 4 to 7, the name bytes 8 to 15,
    // the data length 3 bytes 16 to 19, the data bytes 20 to 22, and the XML block follows.
    SnapshotWriter w;
    w.putU32(std::uint32_t(streams.size()));
    for (const auto &[name, data] : streams) {
        w.putBlock(name);
        w.putBlock(data);
    }
    w.putBlock(xml);
    return w.take();
}

// A refused snapshot must throw before it touches anything, so each case compares the target's XML
// and the container's content with their state before the load.
TEST_F(ShapeFiling, HostileSnapshotsAreRefusedAndChangeNothing)
{
    // A shape tree whose one child uses the named stream.
    const auto listing = [](const std::string &stream) {
        // The tree names the stream under test, so a reserved name is refused for being reserved
        // and not merely because no shape lists it.
        return "<?xml version=\"1.0\"?><shape><ClassName>TdtpShape</ClassName><Shape>"
               "<ClassName>TestRectShape</ClassName><Stream>" +
               stream + "</Stream></Shape></shape>";
    };
    const std::string rectXml = listing("TMP1.png");
    std::string deep = "<shape>";
    for (int i = 0; i < 10000; ++i)
        deep += "<Shape>";
    for (int i = 0; i < 10000; ++i)
        deep += "</Shape>";
    deep += "</shape>";
    std::string good = snapshotOf({{"TMP1.png", "abc"}}, rectXml);
    std::string countPastEnd = good;
    // The count becomes 127 although one stream follows. Below, cutting one byte makes the XML
    // length one too large, and four FF bytes make a length that is -1 if read as signed and
    // 4294967295 if not.
    countPastEnd[0] = '\x7F';
    std::string xmlLengthPastEnd = good;
    xmlLengthPastEnd.resize(good.size() - 1);
    std::string negativeLength = snapshotOf({}, rectXml);
    negativeLength[4] = negativeLength[5] = negativeLength[6] = negativeLength[7] = '\xFF';

    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
    };
    // The three-byte string is given its length because its zero bytes would otherwise end it
    // early. The reserved page name is in mixed case on purpose, since stream names ignore case.
    // The deep tree is refused as a whole here, whereas loadFromXml keeps the levels up to the
    // cap.
    const Case cases[] = {
        {"stream count past the end", countPastEnd, kSnapshotDamaged},
        {"XML length past the end", xmlLengthPastEnd, kSnapshotDamaged},
        {"negative length", negativeLength, kSnapshotDamaged},
        {"three bytes", std::string("\x01\x00\x00", 3), kSnapshotDamaged},
        {"reserved Index.xml", snapshotOf({{"Index.xml", "<x/>"}}, listing("Index.xml")), kSnapshotForeignStream},
        {"reserved page stream", snapshotOf({{"page0001.XML", "<x/>"}}, listing("page0001.XML")),
         kSnapshotForeignStream},
        {"reserved thumbnail", snapshotOf({{"Thumb0000.bmp", "x"}}, listing("Thumb0000.bmp")), kSnapshotForeignStream},
        {"reserved fonts", snapshotOf({{"Fonts.dat", "x"}}, listing("Fonts.dat")), kSnapshotForeignStream},
        {"stream the shape does not list", snapshotOf({{"TMP2.png", "x"}}, rectXml), kSnapshotForeignStream},
        {"10,000 nested shapes", snapshotOf({}, deep), kShapesNestedTooDeeply},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDocument doc;
        doc.container.writeStream("Index.xml", std::vector<std::uint8_t>{'o', 'k'});
        Shape target;
        target.setDocument(&doc);
        target.setDocBounds(1, 2, 3, 4, 0);
        const std::string before = xmlOf(target);
        try {
            target.loadFromString(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const ShapeError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(xmlOf(target), before);
        EXPECT_EQ(doc.container.streamCount(), 1);
        EXPECT_EQ(doc.container.readStream("Index.xml"), (std::vector<std::uint8_t>{'o', 'k'}));
    }
    // The well-formed one is accepted.
    FakeDocument doc;
    Shape target;
    target.setDocument(&doc);
    // Acceptance of the undamaged snapshot shows that the damaged variants were refused for their
    // damage.
    target.loadFromString(good);
    EXPECT_EQ(doc.container.readStream("TMP1.png"), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

// ---- Undo of removed and inserted children -------------------------------------------------------

TEST_F(ShapeFiling, RemovedChildComesBackFromItsRecordWithItsId)
{
    FakeDocument doc;
    Shape page;
    page.setDocument(&doc);
    page.addChild(std::make_unique<Shape>());
    page.addChild(sampleTree());
    page.addChild(std::make_unique<Shape>());
    Shape *victim = page.child(1);
    const std::uint32_t id = victim->shapeId();
    const std::string xml = xmlOf(*victim);
    doc.undo.clear();
    page.deleteChild(1);
    ASSERT_EQ(doc.undo.size(), 1u);
    // Copied by value, because clearing doc.undo next would leave a reference dangling.
    const ShapeCommand removal = doc.undo[0];

    doc.undo.clear();
    // With recording off and replaying on, the inverse of an applied command goes to the redo
    // list.
    doc.undoEnabled = false;
    doc.replaying = true;
    ASSERT_TRUE(page.applyCommand(removal));
    ASSERT_EQ(page.childCount(), 3);
    EXPECT_EQ(page.child(1)->shapeId(), id);
    EXPECT_EQ(xmlOf(*page.child(1)), xml);
    ASSERT_EQ(doc.redo.size(), 1u);
    EXPECT_EQ(doc.redo[0].kind, sckChildInserted);

    // Reordering without a record does not make the insert's undo hit another child.
    page.exchangeChildren(1, 2);
    // The restored child has moved from index 1 to 2, so a removal by stored index would hit its
    // neighbour; the command has to find it by id. It is copied because applying it may append to
    // doc.redo.
    const ShapeCommand insert = doc.redo[0];
    ASSERT_TRUE(page.applyCommand(insert));
    ASSERT_EQ(page.childCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(page.child(i)->shapeId(), id);
}

TEST_F(ShapeFiling, DamagedRemovalRecordIsRefusedWithoutInserting)
{
    FakeDocument doc;
    Shape page;
    page.setDocument(&doc);
    // The twelve bytes are 1, 5 and 200 as little-endian 32-bit numbers, with nothing after them.
    // A damaged record throws, while the command for shape id 0 below is merely answered with
    // false.
    ShapeCommand cmd{
        sckChildRemoved, page.shapeId(), "ClassName", "TdtpShape", {1, 0, 0, 0, 5, 0, 0, 0, 200, 0, 0, 0}, 0};
    EXPECT_THROW(page.applyCommand(cmd), ShapeError);
    EXPECT_EQ(page.childCount(), 0);
    EXPECT_FALSE(page.applyCommand(ShapeCommand{sckPropertyChange, 0, "DocLeft", "5", {}, 0}));
}

// Class names are case-sensitive, unlike property names in setPropertyByName. An unknown or empty
// name gives a base shape and not a null pointer.
TEST_F(ShapeFiling, RegistryFindsExactNamesOnly)
{
    EXPECT_EQ(createShape("TestRectShape")->className(), "TestRectShape");
    EXPECT_EQ(createShape("testrectshape")->className(), "TdtpShape");
    EXPECT_EQ(createShape("")->className(), "TdtpShape");
}

} // namespace
} // namespace vellora

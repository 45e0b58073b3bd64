/*
 * Tests a shape that owns an ordered list of effects and runs them over its bitmap. The first
 * tests cover the class registry, the effect pass, margins, mirroring and XML. The later ones
 * attach the shape to a fake document that collects undo and redo commands in plain lists, so a
 * test can read a record, replay it with undoLast and look at the inverse it produced. A recurring
 * rule is that a record must reach the right effect even after the list was reordered.
 */
#include "model/effect_shape.h"

#include "model/shape_error.h"
#include "model/shape_registry.h"
#include "model/test_effects.h"
#include "model/xml.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using test::FakeDocument;
using test::FillTestEffect;
using test::PeekTestEffect;

class EffectShapeTest : public ::testing::Test {
protected:
    void SetUp() override { test::registerTestEffects(); }

    // Needed before any test that reads undo records; the shape has no document to record into
    // until then.
    void attach()
    {
        shape.setShapeId(7);
        shape.setDocument(&doc);
    }

    FillTestEffect &addFill(Color32 color, bool enabled = true)
    {
        auto e = std::make_unique<FillTestEffect>();
        e->color = color;
        // The colour was written straight to the field, so the tables derived from it have to be
        // rebuilt by hand. All setup happens before addEffect, which leaves the insertion as the
        // only undo record.
        e->update();
        e->setEnabled(enabled);
        auto &ref = *e;
        shape.addEffect(std::move(e));
        return ref;
    }

    PeekTestEffect &addPeek(std::int32_t source)
    {
        auto e = std::make_unique<PeekTestEffect>();
        // The source is a list index or one of the special constants, and decides which stage of
        // the pass the effect gets to see.
        e->setSource(source);
        auto &ref = *e;
        shape.addEffect(std::move(e));
        return ref;
    }

    FakeDocument doc;
    EffectShape shape;
};

TEST_F(EffectShapeTest, RegistryFallsBackToTheBaseAndListsVisibleClassesOnce)
{
    test::registerTestEffects(); // a second registration changes nothing
    EXPECT_EQ(createEffect("TdtpNoSuchEffect")->className(), "TdtpEffect");
    EXPECT_EQ(createEffect("tdtpfilltesteffect")->className(), "TdtpEffect"); // names are case-sensitive
    EXPECT_EQ(createEffect("TdtpFillTestEffect")->className(), "TdtpFillTestEffect");
    const auto names = effectNames();
    int fills = 0;
    for (const auto &n : names) {
        // The base class serves as the fallback and the peek effect is for tests, so neither may
        // be offered in the list.
        EXPECT_NE(n.className, "TdtpEffect");
        EXPECT_NE(n.className, "TdtpPeekTestEffect");
        // Adds 0 or 1 per entry; a total of 2 would mean that the second registration had made a
        // duplicate.
        fills += n.className == "TdtpFillTestEffect";
    }
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(FillTestEffect().displayName(), "FillTest");
}

TEST_F(EffectShapeTest, PassRunsInListOrderAndSourcesSeeTheirSnapshots)
{
    const Color32 start = 0xFF000001, a = 0xFF0000AA, b = 0xFF0000BB;
    addFill(a);
    auto &peekAfterFirst = addPeek(0);
    addFill(b);
    auto &peekBefore = addPeek(kSourcePreEffect);
    auto &peekWorking = addPeek(kSourceNone);
    auto &peekBeyond = addPeek(99);
    // Source 7 is the disabled fill further down the list. It has no output at this point, so the
    // effect sees the working bitmap, just as it does for index 99.
    auto &peekLater = addPeek(7);
    addFill(0xFF000077, false); // disabled: skipped, keeps its place
    auto &peekFirstAgain = addPeek(0);
    Bitmap32 bitmap(4, 3);
    bitmap.clear(start);
    shape.postProcess(bitmap, RenderInfo{});
    EXPECT_EQ(peekAfterFirst.seen, a);
    EXPECT_EQ(peekBefore.seen, start);
    EXPECT_EQ(peekWorking.seen, b);
    EXPECT_EQ(peekBeyond.seen, b);
    EXPECT_EQ(peekLater.seen, b);
    // By now the working bitmap holds b, so seeing a proves that the output of effect 0 was kept
    // for later readers.
    EXPECT_EQ(peekFirstAgain.seen, a);
    EXPECT_EQ(bitmap.pixel(3, 2), b);
    // The copy of the starting bitmap exists only during the pass.
    EXPECT_EQ(shape.preEffectBitmap(), nullptr);
}

TEST_F(EffectShapeTest, DisabledEffectsKeepMarginsButDoNotForceTheCache)
{
    addFill(0xFF112233, false).margin = 3;
    // The margin was changed through the returned reference, after the effect had been added, so
    // the shape must recompute its totals.
    shape.refresh();
    EXPECT_FLOAT_EQ(shape.effectiveMargins().left, 3);
    EXPECT_FLOAT_EQ(shape.effectiveMargins().right, 3);
    EXPECT_FALSE(shape.needsCache());
    shape.effect(0)->setEnabled(true);
    EXPECT_TRUE(shape.needsCache());
}

TEST_F(EffectShapeTest, MirroringActsOnTheEffectsOutput)
{
    // Paints only the right half, so the result tells whether mirroring came before or after the
    // effect.
    struct RightHalf : Effect {
        void apply(Bitmap32 &bm, const RenderInfo &) override
        {
            for (int y = 0; y < bm.height(); ++y)
                for (int x = bm.width() / 2; x < bm.width(); ++x)
                    bm.setPixel(x, y, 0xFF00FF00);
        }
    };
    shape.addEffect(std::make_unique<RightHalf>());
    shape.setMirrored(true);
    Bitmap32 bitmap(4, 2);
    bitmap.clear(0);
    shape.postProcess(bitmap, RenderInfo{});
    // In a bitmap 4 wide the effect paints columns 2 and 3, and mirroring moves them to 1 and 0.
    // Mirroring first would have left the paint on the right.
    EXPECT_EQ(bitmap.pixel(0, 1), 0xFF00FF00u);
    EXPECT_EQ(bitmap.pixel(3, 1), 0u);
}

TEST_F(EffectShapeTest, XmlRoundTripKeepsOrderAndIgnoresIndexAttributes)
{
    addFill(0xFF123456).margin = 1.5f;
    addPeek(0);
    addFill(0xFF654321, false);
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    shape.saveToXml(root);
    const auto text = xml.save(XmlLayout::Compact);
    // The written Index counts from 1, while effect() counts from 0.
    EXPECT_NE(text.find("<Effect Index=\"1\"><ClassName>TdtpFillTestEffect</ClassName><Enabled>True</Enabled>"),
              std::string::npos);
    EXPECT_NE(text.find("<Effect Index=\"3\"><ClassName>TdtpFillTestEffect</ClassName><Color>"), std::string::npos)
        << "a disabled effect omits Enabled";
    // Gives all the effects the same index, so only their order in the XML can put them back
    // correctly.
    for (XmlElement e : root.children("Effect"))
        e.setAttribute("Index", "9");

    EffectShape loaded;
    loaded.loadFromXml(root);
    ASSERT_EQ(loaded.effectCount(), 3);
    auto *first = dynamic_cast<FillTestEffect *>(loaded.effect(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->color, 0xFF123456u);
    EXPECT_FLOAT_EQ(first->margin, 1.5f);
    // Loading has to call update after reading the colour, or the effect would run with tables
    // built for its default.
    EXPECT_GE(first->updates, 1);
    EXPECT_EQ(loaded.effect(1)->source(), 0);
    EXPECT_FALSE(loaded.effect(2)->isEnabled());
    EXPECT_FLOAT_EQ(loaded.effectiveMargins().left, 1.5f);
}

TEST_F(EffectShapeTest, UnknownClassLoadsAsPlainEffectKeepingEnabledAndSource)
{
    // The first class isn't registered, so the base class stands in for it. It still reads Enabled
    // and Source, and skips the Strength element it doesn't know.
    XmlDocument xml = XmlDocument::parse(std::string_view(
        "<Shape><Effect><ClassName>TdtpFutureEffect</ClassName><Enabled>True</Enabled><Source>-1</Source>"
        "<Strength>4</Strength></Effect><Effect><ClassName>TdtpFillTestEffect</ClassName></Effect></Shape>"));
    shape.loadFromXml(xml.root());
    ASSERT_EQ(shape.effectCount(), 2);
    EXPECT_EQ(shape.effect(0)->className(), "TdtpEffect");
    EXPECT_TRUE(shape.effect(0)->isEnabled());
    EXPECT_EQ(shape.effect(0)->source(), -1);
    EXPECT_FALSE(shape.effect(1)->isEnabled()) << "a missing Enabled reads as disabled";
}

TEST_F(EffectShapeTest, BadIndexesAreIgnored)
{
    EXPECT_EQ(shape.addEffect(nullptr), -1);
    // The list is empty, so 0 is the only valid place to insert.
    EXPECT_EQ(shape.insertEffect(1, std::make_unique<Effect>()), -1);
    addFill(1);
    // With one effect in the list, 5 and 3 are out of range; both calls must return without
    // touching it.
    shape.deleteEffect(5);
    shape.exchangeEffects(0, 3);
    EXPECT_EQ(shape.effect(-1), nullptr);
    EXPECT_EQ(shape.indexOfEffect(nullptr), -1);
    EXPECT_EQ(shape.effectCount(), 1);
    EXPECT_EQ(shape.findEffect<FillTestEffect>(), shape.effect(0));
    EXPECT_EQ(shape.findEffect<PeekTestEffect>(), nullptr);
}

// Replays the newest undo record as the document does: its inverse goes to redo.
void undoLast(FakeDocument &doc, EffectShape &shape)
{
    ASSERT_FALSE(doc.undo.empty());
    // A copy, because pop_back destroys the record before it is applied.
    const ShapeCommand c = doc.undo.back();
    doc.undo.pop_back();
    // The flags go up before the command is applied, so its inverse lands in redo and not in undo,
    // and are reset so that later edits are recorded normally.
    doc.undoEnabled = false;
    doc.replaying = true;
    shape.applyCommand(c);
    doc.undoEnabled = true;
    doc.replaying = false;
}

TEST_F(EffectShapeTest, UndoOfAddingRemovesTheEffectEvenAfterReordering)
{
    attach();
    addFill(1);
    addFill(2);
    ASSERT_EQ(doc.undo.size(), 2u);
    EXPECT_EQ(doc.undo.back().kind, sckEffectInserted);
    // An insertion keeps the index in value; a deletion keeps it in propertyName.
    EXPECT_EQ(doc.undo.back().value, "1");
    shape.exchangeEffects(0, 1); // records nothing
    EXPECT_EQ(doc.undo.size(), 2u);
    // The exchange put the second fill at index 0. Removing whatever stands at the recorded index
    // 1 would delete the fill with colour 1, the wrong one.
    undoLast(doc, shape);
    ASSERT_EQ(shape.effectCount(), 1);
    EXPECT_EQ(static_cast<FillTestEffect *>(shape.effect(0))->color, 1u);
    ASSERT_EQ(doc.redo.size(), 1u);
    EXPECT_EQ(doc.redo.back().kind, sckEffectDeleted);
}

TEST_F(EffectShapeTest, UndoOfDeletingRestoresIndexParametersStorageAndTables)
{
    attach();
    addFill(1);
    auto &fill = addFill(0xFF0A0B0C);
    fill.stream = "TMP00042.bin";
    addFill(3);
    const std::vector<std::uint8_t> bytes{9, 8, 7};
    doc.container.writeStream("TMP00042.bin", bytes);
    shape.deleteEffect(1);
    // Deletion also removes the effect's stream, so from here its bytes exist only in the undo
    // record, and undo must write them back under the same name.
    EXPECT_FALSE(doc.container.streamExists("TMP00042.bin"));
    ASSERT_EQ(doc.undo.back().kind, sckEffectDeleted);
    EXPECT_EQ(doc.undo.back().propertyName, "1");
    undoLast(doc, shape);
    ASSERT_EQ(shape.effectCount(), 3);
    auto *restored = dynamic_cast<FillTestEffect *>(shape.effect(1));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->color, 0xFF0A0B0Cu);
    EXPECT_EQ(doc.container.readStream("TMP00042.bin"), bytes);
    // Reading the colour field isn't enough; only applying the effect shows that its tables match
    // the restored colour.
    Bitmap32 bm(1, 1);
    restored->apply(bm, RenderInfo{});
    EXPECT_EQ(bm.pixel(0, 0), 0xFF0A0B0Cu) << "a restored effect rebuilds its tables";
    EXPECT_EQ(doc.redo.back().kind, sckEffectInserted);
}

TEST_F(EffectShapeTest, PropertyUndoFindsItsEffectAfterAnExchange)
{
    attach();
    auto &first = addFill(1);
    auto &second = addFill(2);
    doc.undo.clear();
    second.setColor(5);
    ASSERT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(doc.undo.back().kind, sckEffectProperty);
    // The name joins the effect's index at the time of recording with the property.
    EXPECT_EQ(doc.undo.back().propertyName, "1.Color");
    second.setColor(5); // unchanged: nothing recorded
    EXPECT_EQ(doc.undo.size(), 1u);
    shape.exchangeEffects(0, 1);
    // The second fill now stands at index 0, yet its colour must go back from 5 to 2 while the
    // fill now at index 1 keeps its 1.
    undoLast(doc, shape);
    EXPECT_EQ(second.color, 2u);
    EXPECT_EQ(first.color, 1u);
    ASSERT_EQ(doc.redo.size(), 1u);
    EXPECT_EQ(doc.redo.back().value, "5");

    first.setEnabled(false);
    // The first fill moved to index 1 in the exchange, and a new record uses the current position.
    EXPECT_EQ(doc.undo.back().propertyName, "1.Enabled");
    EXPECT_EQ(doc.undo.back().value, "True");
    undoLast(doc, shape);
    EXPECT_TRUE(first.isEnabled());
}

TEST_F(EffectShapeTest, DamagedBlobsChangeNothing)
{
    attach();
    addFill(1);
    shape.deleteEffect(0);
    // Deleting recorded a complete snapshot; the cases below alter copies of it.
    ShapeCommand c = doc.undo.back();
    ShapeCommand huge = c;
    huge.snapshot = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
    EXPECT_THROW(shape.applyCommand(huge), ShapeError);
    ShapeCommand cut = c;
    // Drops the last three bytes, so the blob ends before its content does.
    cut.snapshot.resize(cut.snapshot.size() - 3);
    EXPECT_THROW(shape.applyCommand(cut), ShapeError);
    // Both failures happened before an effect was added, so the list is still empty and the same
    // command can be applied again.
    EXPECT_EQ(shape.effectCount(), 0);
    c.snapshot.clear(); // an empty blob restores a default effect of the class
    shape.applyCommand(c);
    EXPECT_EQ(shape.effectCount(), 1);
}

} // namespace
} // namespace vellora

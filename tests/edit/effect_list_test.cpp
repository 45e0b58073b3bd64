/*
 * Runs the effect list functions on a real Document and compares the shape's effect order, by
 * class name, before and after undo. The fixture gives a rectangle three effects with the proof,
 * TdtpCMYKEffect, last; the functions address effects by line, and that trailing proof has no line
 * of its own. Style tests pass effects through files in a temporary directory and load them into a
 * shape. The last two tests need no document: they check slider conversions and the mapping
 * between shadow offsets and a direction pad.
 */
#include "edit/effect_list.h"
#include "effects/color_effects.h"
#include "effects/shadow_frame_effects.h"
#include "model/document.h"
#include "model/xml.h"
#include "shapes/polygon_shape_kinds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vellora {
namespace {

struct EffectListFixture : ::testing::Test {
    EffectListFixture()
    {
        auto s = std::make_unique<RectangleShape>();
        s->setDocBounds(10, 10, 30, 20, 0);
        shape = s.get();
        doc.addShape(std::move(s));
        // The order matters: it has to match kStart, and the proof must be last for the line
        // numbers in the tests to leave it out.
        for (const char *c : {"TdtpShadowEffect", "TdtpFrameEffect", "TdtpCMYKEffect"})
            shape->addEffectOfClass(c, true);
        // What the set-up did is no step the tests undo.
        doc.undoStack().setEnabled(false);
        // Switching recording off and on leaves the stack empty, so a test can count its own steps
        // by undoing until canUndo is false.
        doc.undoStack().setEnabled(true);
    }
    std::vector<std::string> classes() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < shape->effectCount(); ++i)
            out.emplace_back(shape->effect(i)->className());
        return out;
    }
    // A failed ASSERT returns from this helper only: the undo is skipped, but the calling test
    // goes on.
    void undoOnce()
    {
        ASSERT_TRUE(doc.undoStack().canUndo());
        doc.undo();
    }
    Document doc;
    RectangleShape *shape = nullptr;
};

using Classes = std::vector<std::string>;
const Classes kStart = {"TdtpShadowEffect", "TdtpFrameEffect", "TdtpCMYKEffect"};

TEST(EffectListEntries, NineEntriesOfRegisteredClassesWithoutTheProof)
{
    // An ASSERT, since entry 8 is read right below and a shorter list must stop the test first.
    ASSERT_EQ(availableEffects().size(), 9u);
    EXPECT_STREQ(availableEffects()[0].caption, "Mask");
    EXPECT_STREQ(availableEffects()[8].caption, "Texture");
    for (const AvailableEffect &a : availableEffects()) {
        auto e = createEffect(a.className);
        EXPECT_EQ(e->className(), a.className) << "not registered: " << a.className;
        EXPECT_EQ(effectCaption(*e), a.caption);
        EXPECT_NE(std::string_view(a.className), "TdtpCMYKEffect");
    }
}

TEST_F(EffectListFixture, TheProofIsNotListedAndNewEffectsGoBeforeIt)
{
    EXPECT_EQ(listedEffectCount(*shape), 2);
    Effect *g = addListedEffect(*shape, "TdtpGradientEffect");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isEnabled());
    // The gradient takes index 2, where the proof was, and the proof moves on to index 3.
    EXPECT_EQ(classes(), (Classes{"TdtpShadowEffect", "TdtpFrameEffect", "TdtpGradientEffect", "TdtpCMYKEffect"}));
    EXPECT_EQ(listedEffectCount(*shape), 3);
    undoOnce();
    EXPECT_EQ(classes(), kStart);
    EXPECT_FALSE(doc.undoStack().canUndo());

    // Without a proof the new effect is appended.
    shape->deleteEffect(2);
    // Index 2 held the proof, so two effects remain and the sepia effect becomes the third and
    // last.
    addListedEffect(*shape, "TdtpSepiaEffect");
    EXPECT_EQ(classes(), (Classes{"TdtpShadowEffect", "TdtpFrameEffect", "TdtpSepiaEffect"}));
}

TEST_F(EffectListFixture, LinesOutsideTheListChangeNothing)
{
    for (int line : {-1, 2, 7}) {
        deleteListedEffect(*shape, line);
        setListedEffectEnabled(*shape, line, false);
    }
    // A refused move returns -1, while a successful one returns the effect's new line.
    EXPECT_EQ(moveListedEffect(*shape, -1, -1), -1);
    EXPECT_EQ(moveListedEffect(*shape, 0, -1), -1);
    // The last listed line cannot go down past the proof.
    EXPECT_EQ(moveListedEffect(*shape, 1, 1), -1);
    EXPECT_EQ(classes(), kStart);
    EXPECT_FALSE(doc.undoStack().canUndo());
}

TEST_F(EffectListFixture, RemoveReorderAndEnableAreOneUndoStepEach)
{
    // The pointer is kept to show that a move and a change of the enabled state work on the same
    // object, not on a copy.
    Effect *shadow = shape->effect(0);
    EXPECT_EQ(moveListedEffect(*shape, 0, 1), 1);
    EXPECT_EQ(shape->effect(1), shadow);
    setListedEffectEnabled(*shape, 1, false);
    EXPECT_FALSE(shadow->isEnabled());
    deleteListedEffect(*shape, 0);
    EXPECT_EQ(classes(), (Classes{"TdtpShadowEffect", "TdtpCMYKEffect"}));

    undoOnce(); // the frame comes back at its place
    EXPECT_EQ(classes(), (Classes{"TdtpFrameEffect", "TdtpShadowEffect", "TdtpCMYKEffect"}));
    undoOnce();
    // The move is not undone yet, so the shadow is still looked up at index 1.
    EXPECT_TRUE(shape->effect(1)->isEnabled());
    undoOnce(); // the move is undone by the identity of the two effects
    EXPECT_EQ(classes(), kStart);
    EXPECT_FALSE(doc.undoStack().canUndo());
    // Three steps were undone and one is redone, so only the move is back: the frame is present
    // and in front of the shadow.
    doc.redo();
    EXPECT_EQ(classes(), (Classes{"TdtpFrameEffect", "TdtpShadowEffect", "TdtpCMYKEffect"}));
}

TEST_F(EffectListFixture, AStyleReplacesTheListedEffectsKeepsTheProofLastAndUndoesInOneStep)
{
    test::TempDir dir;
    // A style with its own proof in the middle: the proof is dropped, the shape's stays last.
    EffectShape source;
    source.addEffectOfClass("TdtpSepiaEffect", true);
    source.addEffectOfClass("TdtpCMYKEffect", true);
    // Both the disabled state and the contrast of 2.25 have to come through the file; they are
    // checked after loading.
    auto *b = static_cast<BrightContrEffect *>(source.addEffectOfClass("TdtpBrightContrEffect", false));
    b->setContrast(2.25f);
    // effectStyleXml leaves a trailing proof out; write the XML by hand to have one inside.
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    source.saveToXml(root);
    const auto file = dir.path() / "look.vls";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadEffectStyle reads it.
    std::ofstream(file, std::ios::binary) << xml.save(XmlLayout::Readable);

    ASSERT_TRUE(loadEffectStyle(*shape, file));
    // The style holds sepia, proof, brightness. Its proof is skipped, the shadow and frame give
    // way to the other two, and the shape's own proof follows them.
    EXPECT_EQ(classes(), (Classes{"TdtpSepiaEffect", "TdtpBrightContrEffect", "TdtpCMYKEffect"}));
    auto *loaded = static_cast<BrightContrEffect *>(shape->effect(1));
    EXPECT_FLOAT_EQ(loaded->contrast(), 2.25f);
    EXPECT_FALSE(loaded->isEnabled());
    // A loaded effect must point to the shape that now holds it.
    EXPECT_EQ(loaded->shape(), shape);

    undoOnce();
    EXPECT_EQ(classes(), kStart);
    EXPECT_FALSE(doc.undoStack().canUndo());
}

TEST_F(EffectListFixture, StylesRoundTripAndBadFilesChangeNothing)
{
    test::TempDir dir;
    static_cast<ShadowEffect *>(shape->effect(0))->setBlur(3.5f);
    saveEffectStyle(*shape, dir.path() / "mine.vls");
    auto other = std::make_unique<EllipseShape>();
    // Taken before the move: the document then owns the ellipse, and the reference stays valid
    // because the object itself does not move.
    EffectShape &target = *other;
    doc.addShape(std::move(other));
    ASSERT_TRUE(loadEffectStyle(target, dir.path() / "mine.vls"));
    ASSERT_EQ(target.effectCount(), 2); // the proof stays with the card it was on
    EXPECT_FLOAT_EQ(static_cast<ShadowEffect *>(target.effect(0))->blur(), 3.5f);

    // Empties the stack again after the successful load, so the closing canUndo check speaks for
    // the failed loads alone.
    doc.undoStack().setEnabled(false);
    doc.undoStack().setEnabled(true);
    // A missing file is reported by the return value, damaged content by an exception.
    EXPECT_FALSE(loadEffectStyle(*shape, dir.path() / "missing.vls"));
    const auto bad = dir.path() / "bad.vls";
    std::ofstream(bad, std::ios::binary) << "<Shape><Effect ClassName=";
    EXPECT_THROW(loadEffectStyle(*shape, bad), XmlError);
    const auto notShape = dir.path() / "text.vls";
    // This XML is well formed, but its class name is unknown, which has to end in the same
    // exception as the cut-off file.
    std::ofstream(notShape, std::ios::binary) << "<?xml version=\"1.0\"?><Shape><ClassName>TdtpNoSuchShape</ClassName></Shape>";
    EXPECT_THROW(loadEffectStyle(*shape, notShape), XmlError);
    EXPECT_EQ(classes(), kStart);
    EXPECT_FALSE(doc.undoStack().canUndo());
    // The exceptions must not leave an undo group open, or later changes would be recorded inside
    // it.
    EXPECT_EQ(doc.undoStack().groupDepth(), 0);
}

TEST(InlayMappings, SliderEndsAndRoundTrips)
{
    // The contrast values fit (1 + position / 1000) squared: 500 gives 1.5 squared, which is 2.25,
    // and -1000 gives 0. Brightness is linear, a fifth of the position.
    EXPECT_DOUBLE_EQ(inlay::contrast(0), 1.0);
    EXPECT_DOUBLE_EQ(inlay::contrast(1000), 4.0);
    EXPECT_DOUBLE_EQ(inlay::contrast(-1000), 0.0);
    EXPECT_EQ(inlay::contrastPosition(4.0), 1000);
    EXPECT_EQ(inlay::contrastPosition(0.0), -1000);
    EXPECT_EQ(inlay::contrastPosition(2.25), 500);
    EXPECT_DOUBLE_EQ(inlay::brightness(-1000), -200.0);
    EXPECT_EQ(inlay::brightnessPosition(50), 250);
    EXPECT_DOUBLE_EQ(inlay::unit(-250), -0.25);
    EXPECT_DOUBLE_EQ(inlay::shadowBlur(200), 3.0);
    EXPECT_EQ(inlay::shadowBlurPosition(0), 1); // the slider starts at 1
    EXPECT_DOUBLE_EQ(inlay::shadowIntensity(700), 1.4);
    EXPECT_EQ(inlay::shadowIntensityPosition(2.0), 1000);
    // Dots per millimetre are dpi / 25.4. The way back has to round: 11.811 * 25.4 is 299.9994,
    // which must give 300, not 299.
    EXPECT_NEAR(inlay::renderDpm(300), 11.811023, 1e-6);
    EXPECT_EQ(inlay::textureDpi(11.811), 300);
    EXPECT_EQ(inlay::textureDpi(5.905512), 150);
}

TEST(ShadowPadTest, DirectionAndDepthFromTheOffsetAndBack)
{
    // Depth is ten times the offset and stops at 50, so 40 gives 50 rather than 400. With both
    // parts non-zero the expected depth follows the horizontal one: (2, -3) gives 20, and (0.01,
    // 0.5) gives 0 and therefore Centre.
    const struct Case {
        double dx, dy;
        ShadowDirection direction;
        int depth;
    } cases[] = {
        {-0.4, 0.4, ShadowDirection::DownLeft, 4}, {0, -1.5, ShadowDirection::Up, 15},
        {2, -3, ShadowDirection::UpRight, 20},     {0, 0, ShadowDirection::Centre, 0},
        {0.01, 0.5, ShadowDirection::Centre, 0},   {1, 1, ShadowDirection::DownRight, 10},
        {-0.3, 0, ShadowDirection::Left, 3},       {40, 0, ShadowDirection::Right, 50},
    };
    for (const Case &c : cases) {
        const ShadowPad pad = shadowPad(c.dx, c.dy);
        EXPECT_EQ(pad.direction, c.direction) << c.dx << "," << c.dy;
        EXPECT_EQ(pad.depth, c.depth) << c.dx << "," << c.dy;
    }
    const ShadowOffset up = shadowOffset(ShadowDirection::Up, 4);
    EXPECT_FLOAT_EQ(up.deltaX, 0.f);
    EXPECT_FLOAT_EQ(up.deltaY, -0.4f);
    // A diagonal applies the full depth to both axes, 25 / 10 = 2.5 each, without scaling for the
    // longer diagonal.
    const ShadowOffset dl = shadowOffset(ShadowDirection::DownLeft, 25);
    EXPECT_FLOAT_EQ(dl.deltaX, -2.5f);
    EXPECT_FLOAT_EQ(dl.deltaY, 2.5f);
    const ShadowOffset c = shadowOffset(ShadowDirection::Centre, 30);
    EXPECT_FLOAT_EQ(c.deltaX + c.deltaY, 0.f);
}

} // namespace
} // namespace vellora

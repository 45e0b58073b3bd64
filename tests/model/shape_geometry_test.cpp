/*
 * Checks the arithmetic and bookkeeping behind a shape's box: anchoring to a resized group, size
 * limits, setters with their undo records and notifications, update brackets, rotated frames and
 * fitting a group to its children. Tables of cases run against fresh shapes, so one row cannot
 * affect the next. Tests of records and callbacks attach the shape to a fake document, whose lists
 * fill up during setup and have to be cleared before the step under test.
 */
#include "model/shape.h"
#include "model/shape_error.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace vellora {
namespace {

// Millimetres and window pixels meet only through a conversion.
static_assert(!std::is_convertible_v<DocPoint, WindowPoint> && !std::is_convertible_v<WindowPoint, DocPoint>);

using test::FakeDocument;

// The angle stays 0 and no document is attached, so building a box records nothing until the shape
// joins a page.
std::unique_ptr<Shape> boxShape(float l, float t, float w, float h)
{
    auto s = std::make_unique<Shape>();
    s->setBoundsKeepAngle(l, t, w, h);
    return s;
}

// ---- Anchoring ---------------------------------------------------------------------------------

struct AnchorCase {
    const char *what;
    Anchors anchors;
    bool groupResizable;
    float groupOld, groupNew;
    float left, width;
    // Expected box after the group's width has gone from groupOld to groupNew.
    float wantLeft, wantWidth;
};

TEST(ShapeAnchors, ChildFollowsGroupResizeAlongX)
{
    // Going from 100 to 150 is a factor of 1.5. A child at 10 with width 20 has its centre at 20,
    // which moves to 30; with the width scaled to 30 the left is 15, with the width kept it is 20.
    // Scaling the size alone keeps the far edge at 30, so the left becomes 0. An empty group has
    // width 0 and gives no factor, so the last three rows follow rules of their own.
    const AnchorCase cases[] = {
        {"default, resizable group: centre and size scale", kDefaultAnchors, true, 100, 150, 10, 20, 15, 30},
        {"default, fixed-size group: centre scales, size kept", kDefaultAnchors, false, 100, 150, 10, 20, 20, 20},
        {"left lock only", anLeftLock, true, 100, 150, 10, 20, 10, 20},
        {"size prop only: far edge kept", anSizeXProp, true, 100, 150, 10, 20, 0, 30},
        {"position prop only", anPosXProp, true, 100, 150, 10, 20, 20, 20},
        {"empty group, right lock: takes the new width", anRightLock, true, 0, 50, 10, 20, 10, 50},
        {"empty group, left lock: moves to 0", anLeftLock, true, 0, 50, 10, 20, 0, 20},
        {"empty group, no anchor: unchanged", 0, true, 0, 50, 10, 20, 10, 20},
    };
    for (const AnchorCase &c : cases) {
        SCOPED_TRACE(c.what);
        Shape group;
        group.setBoundsKeepAngle(0, 0, c.groupOld, 40);
        auto child = boxShape(c.left, 5, c.width, 10);
        child->setAnchors(c.anchors);
        Shape *ch = child.get();
        group.addChild(std::move(child));
        // Has to come before the resize: children follow only a grouped shape, as the next test
        // shows.
        group.setGrouped(true);
        // Resizing is allowed only for the group's own size change, so set it after.
        group.setAllowResize(c.groupResizable);
        group.setBoundsKeepAngle(0, 0, c.groupNew, 40);
        EXPECT_FLOAT_EQ(ch->docLeft(), c.wantLeft);
        EXPECT_FLOAT_EQ(ch->docWidth(), c.wantWidth);
        EXPECT_FLOAT_EQ(ch->docTop(), 5); // the height did not change
    }
}

TEST(ShapeAnchors, UngroupedShapeLeavesChildrenAlone)
{
    Shape group;
    group.setBoundsKeepAngle(0, 0, 100, 40);
    group.addChild(boxShape(10, 5, 20, 10));
    group.setBoundsKeepAngle(0, 0, 150, 40);
    EXPECT_FLOAT_EQ(group.child(0)->docLeft(), 10);
    EXPECT_FLOAT_EQ(group.child(0)->docWidth(), 20);
}

// ---- Size constraints --------------------------------------------------------------------------

struct ConstrainCase {
    const char *what;
    // A limit of 0 means no limit. In the rows below the second number is the minimum width and
    // the third the maximum height.
    SizeConstraint limits;
    bool preserve;
    float ratio;
    float w, h;
    float wantW, wantH;
};

TEST(ShapeConstrainSize, AppliesLimitsFloorAndAspect)
{
    // Ratio is width over height, and aspect only ever shrinks the side that is too long: at ratio
    // 2, 100 by 10 becomes 20 by 10 and 10 by 100 becomes 10 by 5. Limits come afterwards and
    // carry the other side along, so a minimum width of 30 turns that 10 by 5 into 30 by 15. Zero
    // and negative sizes end at the floor of 0.1.
    const ConstrainCase cases[] = {
        {"zero width, no limits", {}, false, 0, 0, 10, 0.1f, 10},
        {"negative height", {}, false, 0, 5, -3, 5, 0.1f},
        {"minimum width", {0, 20, 0, 0}, false, 0, 5, 5, 20, 5},
        {"maximum height", {0, 0, 30, 0}, false, 0, 5, 50, 5, 30},
        {"aspect: too wide", {}, true, 2, 100, 10, 20, 10},
        {"aspect: too tall", {}, true, 2, 10, 100, 10, 5},
        {"aspect then minimum width", {0, 30, 0, 0}, true, 2, 10, 100, 30, 15},
        {"aspect ratio 0 never locked: sizes kept", {}, true, 0, 10, 100, 10, 100},
    };
    for (const ConstrainCase &c : cases) {
        SCOPED_TRACE(c.what);
        Shape s;
        s.setConstraint(c.limits);
        s.setAspectRatio(c.ratio);
        if (c.preserve) {
            s.setPreserveAspect(true);
            s.setAspectRatio(c.ratio); // setPreserveAspect locks the current (empty) box first
        }
        float w = c.w, h = c.h;
        // True means that resizing is allowed, not that the size was left alone; most rows get a
        // different size back.
        EXPECT_TRUE(s.constrainSize(w, h));
        EXPECT_FLOAT_EQ(w, c.wantW);
        EXPECT_FLOAT_EQ(h, c.wantH);
    }
}

TEST(ShapeConstrainSize, NoResizeKeepsCurrentSize)
{
    Shape s;
    s.setBoundsKeepAngle(1, 2, 30, 40);
    s.setAllowResize(false);
    // Both values are wrong on purpose, to show that a refusal overwrites them with the current
    // size.
    float w = 0, h = 500;
    EXPECT_FALSE(s.constrainSize(w, h));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
}

// A call that keeps the size is a pure move and is refused as a whole. Changing the width from 30
// to 31 makes it a resize, and then the new corner goes through although moving is off.
TEST(ShapeConstrainMove, NoMoveKeepsPositionOnlyForPureMoves)
{
    Shape s;
    s.setBoundsKeepAngle(1, 2, 30, 40);
    s.setAllowMove(false);
    s.setBounds(50, 60, 30, 40);
    EXPECT_EQ(s.docLeft(), 1);
    EXPECT_EQ(s.docTop(), 2);
    s.setBounds(50, 60, 31, 40); // a resize may move the corner
    EXPECT_EQ(s.docLeft(), 50);
    EXPECT_EQ(s.docWidth(), 31);
}

// ---- Setters, undo records and notification ----------------------------------------------------

struct Attached {
    // The document comes first so that it outlives the page pointing to it. The shape pointer is
    // not owning; the page holds the child.
    FakeDocument doc;
    Shape page;
    Shape *shape = nullptr;
    Attached()
    {
        page.setDocument(&doc);
        page.addChild(boxShape(10, 20, 30, 40));
        shape = page.child(0);
        // Adding the child has already left records and notifications. The invalidated list is not
        // cleared here, so a test that looks at it has to clear it itself.
        doc.undo.clear();
        doc.changedShapes.clear();
    }
};

TEST(ShapeSetters, UnchangedBoundsRecordAndNotifyNothing)
{
    Attached a;
    int callbacks = 0;
    a.shape->setBoundsCallback([&](Shape &) { ++callbacks; });
    a.shape->setChangeCallback([&](Shape &) { ++callbacks; });
    a.doc.invalidated.clear();
    a.shape->setDocBounds(10, 20, 30, 40, 0);
    a.shape->setDocLeft(10);
    a.shape->setMasterAlpha(255);
    a.shape->setDocAngle(360); // normalises to the current 0
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(a.doc.undo.empty());
    EXPECT_TRUE(a.doc.changedShapes.empty());
    EXPECT_TRUE(a.doc.invalidated.empty());
}

// Left, height and angle change while top and width do not, so there are three records, in the
// order of the properties, each with the old value as text. The bounds callback still comes once
// for the whole call. The angle of -30 is stored as 330, and the page counts as modified along
// with its child.
TEST(ShapeSetters, BoundsChangeRecordsOldValuesAndNotifies)
{
    Attached a;
    int bounds = 0;
    a.shape->setBoundsCallback([&](Shape &) { ++bounds; });
    a.shape->setDocBounds(11, 20, 30, 45, -30);
    ASSERT_EQ(a.doc.undo.size(), 3u);
    EXPECT_EQ(a.doc.undo[0].propertyName, "DocLeft");
    EXPECT_EQ(a.doc.undo[0].value, "10");
    EXPECT_EQ(a.doc.undo[1].propertyName, "DocHeight");
    EXPECT_EQ(a.doc.undo[1].value, "40");
    EXPECT_EQ(a.doc.undo[2].propertyName, "DocAngle");
    EXPECT_EQ(a.doc.undo[2].value, "0");
    for (const auto &c : a.doc.undo)
        EXPECT_EQ(c.shapeId, a.shape->shapeId());
    EXPECT_FLOAT_EQ(a.shape->docAngle(), 330);
    EXPECT_EQ(bounds, 1);
    EXPECT_FALSE(a.doc.changedShapes.empty());
    EXPECT_EQ(a.doc.updateDepth, 0);
    EXPECT_TRUE(a.doc.modified);
    EXPECT_TRUE(a.page.isModified());
}

// Property names match in any case, but the record carries the proper spelling. Only the two
// accepted values leave a redo record; the alpha of 300 and the unknown name add none.
TEST(ShapeSetters, ReplayAddsToRedoAndSetPropertyByNameUsesSetters)
{
    Attached a;
    a.doc.undoEnabled = false;
    a.doc.replaying = true;
    a.shape->setPropertyByName("docleft", "2,5");
    a.shape->setPropertyByName("MASTERALPHA", "128");
    a.shape->setPropertyByName("MasterAlpha", "300"); // out of range: ignored
    EXPECT_THROW(a.shape->setPropertyByName("Unknown", "1"), PropertyError);
    EXPECT_FLOAT_EQ(a.shape->docLeft(), 2.5f);
    EXPECT_EQ(a.shape->masterAlpha(), 128);
    ASSERT_EQ(a.doc.redo.size(), 2u);
    EXPECT_EQ(a.doc.redo[1].propertyName, "MasterAlpha");
    EXPECT_EQ(a.doc.redo[1].value, "255");
    EXPECT_TRUE(a.doc.undo.empty());
}

TEST(ShapeSetters, WithoutDocumentNothingIsRecorded)
{
    Shape s;
    int changes = 0;
    s.setChangeCallback([&](Shape &) { ++changes; });
    s.setDocBounds(1, 2, 3, 4, 725);
    EXPECT_FLOAT_EQ(s.docAngle(), 5);
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(s.isModified());
}

TEST(ShapeSetters, AnglesAreNormalised)
{
    // 725 less two full turns is 5. Adding 360 to -1e-7 rounds to exactly 360 in a float, so that
    // case needs a second wrap to 0; the check for less than 360 guards it.
    const std::pair<float, float> cases[] = {{-30, 330}, {725, 5}, {-1e-7f, 0}, {360, 0}};
    for (const auto &[in, want] : cases) {
        Shape s;
        // Starting from 17 makes a result of 0 a real change, which an untouched new shape would
        // show anyway.
        s.setDocAngle(17);
        s.setDocAngle(in);
        EXPECT_FLOAT_EQ(s.docAngle(), want) << in;
        EXPECT_LT(s.docAngle(), 360.0f);
    }
}

TEST(ShapeUpdate, BracketsHoldBackNotificationAndRefuseExtraEnd)
{
    Attached a;
    a.shape->beginUpdate();
    a.shape->beginUpdate();
    a.shape->setDocLeft(1);
    a.shape->setDocTop(2);
    a.shape->endUpdate();
    EXPECT_TRUE(a.doc.changedShapes.empty());
    a.shape->endUpdate();
    EXPECT_EQ(a.doc.changedShapes.size(), 1u);
    try {
        a.shape->endUpdate();
        FAIL() << "expected an error";
    } catch (const ShapeError &e) {
        EXPECT_STREQ(e.what(), "EndUpdate called more often than BeginUpdate");
    }
}

// A throw inside any bracket of the shape must leave every counter where it was: a
// shape or document stuck in an update would never notify again.
TEST(ShapeUpdate, BracketsEndWhenTheirScopeThrows)
{
    Attached a;
    try {
        // The guard ends the update in its destructor, so the bracket closes while the exception
        // leaves the scope.
        const Shape::UpdateGuard update(*a.shape);
        a.shape->setDocLeft(1);
        EXPECT_TRUE(a.doc.changedShapes.empty());
        throw Error("x");
    } catch (const Error &) {
    }
    EXPECT_EQ(a.shape->updateCount(), 0);
    EXPECT_EQ(a.doc.changedShapes.size(), 1u) << "the held-back change still goes out";

    // The document's bracket around moving and resizing.
    a.doc.failUndo = true;
    EXPECT_THROW(a.shape->setPosition(5, 6), Error);
    EXPECT_EQ(a.doc.updateDepth, 0);
    EXPECT_THROW(a.shape->setDocBounds(7, 8, 9, 10, 0), Error);
    EXPECT_EQ(a.doc.updateDepth, 0);
    a.doc.failUndo = false;

    // Loading suspends undo records; a load that fails resumes them.
    EXPECT_THROW(a.shape->loadFromXml(XmlElement{}), ShapeError);
    a.doc.undo.clear();
    // 3 differs from the positions tried above, 1, 5 and 7, so the setter cannot skip it as
    // unchanged; one record then proves that recording is on again.
    a.shape->setDocLeft(3);
    EXPECT_EQ(a.doc.undo.size(), 1u);
}

TEST(ShapeUpdate, LoadingDocumentSuppressesChanged)
{
    Attached a;
    a.doc.loading = true;
    a.doc.modified = false;
    a.shape->setName("x");
    EXPECT_TRUE(a.doc.changedShapes.empty());
    EXPECT_FALSE(a.doc.modified);
}

TEST(ShapeChildren, AttachAssignsIdsAndRecordsInsertAndRemoval)
{
    FakeDocument doc;
    Shape page;
    page.setDocument(&doc);
    page.addChild(boxShape(0, 0, 5, 5));
    page.insertChild(0, boxShape(1, 1, 5, 5));
    ASSERT_EQ(doc.undo.size(), 2u);
    EXPECT_EQ(doc.undo[0].kind, sckChildInserted);
    // The value is the child's index as text. It is 0 both times, because the first child joined
    // an empty page and the second was inserted in front of it.
    EXPECT_EQ(doc.undo[0].value, "0");
    EXPECT_EQ(doc.undo[1].value, "0");
    EXPECT_EQ(doc.undo[1].childId, page.child(0)->shapeId());
    EXPECT_NE(page.child(0)->shapeId(), page.child(1)->shapeId());
    EXPECT_EQ(page.child(0)->document(), &doc);
    EXPECT_EQ(page.child(0)->parent(), &page);

    // Kept only to compare addresses; the shape is destroyed by the next call and must not be used
    // through this pointer.
    Shape *gone = page.child(1);
    page.deleteChild(1);
    page.deleteChild(7); // ignored
    ASSERT_EQ(doc.undo.size(), 3u);
    EXPECT_EQ(doc.undo[2].kind, sckChildRemoved);
    EXPECT_EQ(doc.undo[2].propertyName, "ClassName");
    EXPECT_EQ(doc.undo[2].value, "TdtpShape");
    ASSERT_EQ(doc.removedShapes.size(), 1u);
    EXPECT_EQ(doc.removedShapes[0], gone);
    EXPECT_EQ(page.childCount(), 1);
}

// Children go from the end, so 3 and 2 are deleted and the kept child 1 ends the loop. Child 0
// stays as well, although it is not marked as kept.
TEST(ShapeChildren, ClearForLoadStopsAtKeptChild)
{
    Shape group;
    for (int i = 0; i < 4; ++i)
        group.addChild(boxShape(float(i), 0, 1, 1));
    group.child(1)->setKeepOnClear(true);
    group.clearChildrenForLoad();
    ASSERT_EQ(group.childCount(), 2);
    EXPECT_EQ(group.child(1)->docLeft(), 1);
    EXPECT_EQ(group.updateCount(), 0);
}

// ---- Frames and group fitting ------------------------------------------------------------------

TEST(ShapeFrames, LocalParentRoundTripAndRotatedBox)
{
    Shape s;
    // The shape turns about its top left corner at (10, 20), counterclockwise on a screen where y
    // grows downwards. At 90 degrees the width of 40 runs up from y 20 to -20 and the height of 10
    // runs right from x 10 to 20, which gives the box checked below.
    s.setDocBounds(10, 20, 40, 10, 90);
    const DocPoint p = s.localToParent({40, 0});
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, -20, 1e-4); // x runs up the screen at 90°
    const DocPoint back = s.parentToLocal(p);
    EXPECT_NEAR(back.x, 40, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    const DocRect b = s.boundingBox();
    EXPECT_NEAR(b.left, 10, 1e-4);
    EXPECT_NEAR(b.right, 20, 1e-4);
    EXPECT_NEAR(b.top, -20, 1e-4);
    EXPECT_NEAR(b.bottom, 20, 1e-4);
}

// The angle goes from 30 to 330. Since rotation is about the top left corner, the corner has to
// move as well for the centre of the box to stay put.
TEST(ShapeFrames, MirroringTurnsAboutTheCentre)
{
    Shape s;
    s.setDocBounds(10, 20, 40, 10, 30);
    const DocRect before = s.boundingBox();
    s.setMirrored(true);
    EXPECT_FLOAT_EQ(s.docAngle(), 330);
    const DocRect after = s.boundingBox();
    EXPECT_NEAR((before.left + before.right) / 2, (after.left + after.right) / 2, 1e-3);
    EXPECT_NEAR((before.top + before.bottom) / 2, (after.top + after.bottom) / 2, 1e-3);
}

TEST(ShapeFrames, EffectiveMarginsFollowMirrorAndGroup)
{
    Shape s;
    s.setCurbs(1, 2, 3, 4);
    s.setMirrored(true);
    EXPECT_EQ(s.effectiveMargins(), (Margins{3, 2, 3, 4}));
    Shape group;
    auto c = std::make_unique<Shape>();
    c->setFlipped(true);
    group.addChild(std::move(c));
    group.setCurbs(0.5f, 9, 0, 0);
    group.setGrouped(true); // the child's margins of a zero quadruple are all 0
    EXPECT_EQ(group.effectiveMargins(), (Margins{0.5f, 9, 0, 0}));
}

// The children span 10 to 35 across and 20 to 32 down, so the group becomes 25 by 12 and moves by
// (10, 20). The children move back by the same amount, the second one's top from 22 to 2, and so
// keep their place in the document. One child that preserves its aspect is enough to make the
// group do so, at 25 to 12.
TEST(ShapeFitToChildren, GroupTakesTheChildrensBoxWithoutMovingThem)
{
    for (const float groupLeft : {0.0f, 7.0f}) {
        SCOPED_TRACE(groupLeft);
        Shape group;
        group.setBoundsKeepAngle(groupLeft, 3, 0, 0);
        group.addChild(boxShape(10, 20, 10, 5));
        group.addChild(boxShape(30, 22, 5, 10));
        group.child(1)->setPreserveAspect(true);
        const DocPoint before = group.child(1)->localToDoc({0, 0});
        group.fitToChildren();
        EXPECT_FLOAT_EQ(group.docLeft(), groupLeft + 10);
        EXPECT_FLOAT_EQ(group.docTop(), 3 + 20);
        EXPECT_FLOAT_EQ(group.docWidth(), 25);
        EXPECT_FLOAT_EQ(group.docHeight(), 12);
        EXPECT_FLOAT_EQ(group.child(0)->docLeft(), 0);
        EXPECT_FLOAT_EQ(group.child(1)->docTop(), 2);
        const DocPoint after = group.child(1)->localToDoc({0, 0});
        EXPECT_FLOAT_EQ(before.x, after.x);
        EXPECT_FLOAT_EQ(before.y, after.y);
        EXPECT_TRUE(group.isGrouped());
        EXPECT_TRUE(group.preserveAspect());
        EXPECT_FLOAT_EQ(group.aspectRatio(), 25.0f / 12.0f);
        EXPECT_FALSE(group.child(0)->allowSelect());
    }
}

TEST(ShapeFitToChildren, PlaceholderIsKeptFirstChildOfFortyByThirty)
{
    Shape group;
    group.addPlaceholder(std::make_unique<Shape>());
    ASSERT_EQ(group.childCount(), 1);
    // The mark protects the placeholder when children are cleared for a load.
    EXPECT_TRUE(group.child(0)->keepOnClear());
    EXPECT_EQ(group.child(0)->anchors(), anSizeXProp | anSizeYProp | anLeftLock | anTopLock);
    EXPECT_FLOAT_EQ(group.docWidth(), 40);
    EXPECT_FLOAT_EQ(group.docHeight(), 30);
}

TEST(ShapeHitOffsets, ListHasFourNPlusFiveOffsetsInOrder)
{
    // The centre comes first, then four offsets for each distance from 4 down to 1 (indexes 1 to
    // 16), then the four diagonals at 3: 1 + 16 + 4 = 21. With the minimum n of 2 the same sum is
    // 1 + 8 + 4 = 13.
    const auto offsets = makeHitOffsets(1.0f); // n = 4, r = round(2.84) = 3
    ASSERT_EQ(offsets.size(), 21u);
    EXPECT_EQ(offsets[0], (HitOffset{0, 0}));
    EXPECT_EQ(offsets[1], (HitOffset{4, 0}));
    EXPECT_EQ(offsets[4], (HitOffset{0, -4}));
    EXPECT_EQ(offsets[16], (HitOffset{0, -1}));
    EXPECT_EQ(offsets[17], (HitOffset{3, 3}));
    EXPECT_EQ(offsets[20], (HitOffset{-3, -3}));
    EXPECT_EQ(makeHitOffsets(0).size(), 13u); // at least n = 2
}

} // namespace
} // namespace vellora

/*
 * Checks that grouping, turning, moving and ungrouping keep the children in place and in stacking
 * order, and that cloning a group brings its children back. Places are compared as corners on the
 * page, because a child's own coordinates depend on its parent. The fixture keeps plain pointers
 * to its shapes, which hold throughout because the shapes are handed from parent to parent and not
 * recreated.
 */
#include "shapes/group_shape.h"

#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "shapes/polygon_shape_kinds.h"

#include <gtest/gtest.h>

#include <array>

namespace vellora {
namespace {

// The corners come in a fixed order, so comparing them one by one detects a turn as well as a
// shift.
std::array<DocPoint, 4> pageCorners(const Shape &s)
{
    return {s.localToDoc({0, 0}), s.localToDoc({s.docWidth(), 0}), s.localToDoc({s.docWidth(), s.docHeight()}),
            s.localToDoc({0, s.docHeight()})};
}

void expectSamePlace(const std::array<DocPoint, 4> &a, const std::array<DocPoint, 4> &b, const char *what)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-3) << what << " corner " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-3) << what << " corner " << i;
    }
}

class GroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.addPage();
        doc.setCurrentPageIndex(0);
        for (int i = 0; i < 4; ++i) {
            auto r = std::make_unique<RectangleShape>();
            // Lefts are 10, 25, 40 and 55 mm. The second and third shapes are turned, so grouping
            // has to carry angles over as well as offsets.
            r->setDocBounds(10.0f + 15 * i, 20.0f + 5 * i, 12, 8, i == 1 ? 30.0f : (i == 2 ? -50.0f : 0.0f));
            shapes[i] = r.get();
            doc.addShape(std::move(r));
        }
    }

    Document doc;
    std::array<Shape *, 4> shapes{};
};

TEST_F(GroupTest, GroupAndUngroupKeepEveryChildInPlaceAndInOrder)
{
    std::array<std::array<DocPoint, 4>, 4> before;
    for (int i = 0; i < 4; ++i)
        before[i] = pageCorners(*shapes[i]);
    shapes[0]->select(true);
    shapes[1]->select(true);
    shapes[2]->select(true);
    auto owned = std::make_unique<GroupShape>();
    GroupShape &group = *owned;
    // The group joins the page before the selected shapes are moved into it.
    doc.addShape(std::move(owned));
    groupSelected(doc, group);

    Page &page = *doc.currentPage();
    // What remains on the page is the fourth shape, which was not selected, and the group.
    ASSERT_EQ(page.childCount(), 2);
    ASSERT_EQ(group.childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.child(i), shapes[i]) << "stacking order kept";
        expectSamePlace(pageCorners(*shapes[i]), before[i], "grouped");
    }
    EXPECT_TRUE(group.isSelected());
    // The grouped lefts were set from 10 to 40 mm, so a box fitted round the children is wider
    // than 30.
    EXPECT_GT(group.docWidth(), 30);

    // Turning and moving the group carries the children along; ungrouping keeps them there.
    group.setDocAngle(20);
    // Left and top are read after the turn, so the shift starts from wherever the turn put the
    // box.
    group.setPosition(group.docLeft() + 3, group.docTop() - 2);
    std::array<std::array<DocPoint, 4>, 3> moved;
    for (int i = 0; i < 3; ++i)
        moved[i] = pageCorners(*shapes[i]);
    ungroup(group);
    EXPECT_EQ(group.childCount(), 0);
    // Ungrouping empties the group but leaves it on the page: one untouched shape, the group and
    // three children.
    ASSERT_EQ(page.childCount(), 5);
    EXPECT_EQ(page.child(0), shapes[3]);
    EXPECT_EQ(page.child(1), &group);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.child(2 + i), shapes[i]) << "placed directly above the group";
        EXPECT_TRUE(shapes[i]->allowSelect());
        EXPECT_TRUE(shapes[i]->isSelected());
        expectSamePlace(pageCorners(*shapes[i]), moved[i], "ungrouped");
    }
    expectSamePlace(pageCorners(*shapes[3]), before[3], "untouched");
}

TEST(GroupShapeFiling, ChildrenComeBackThroughTheRegistry)
{
    GroupShape group;
    auto star = std::make_unique<StarShape>();
    star->setStarRamiona(6);
    group.addChild(std::move(star));
    group.addChild(std::make_unique<EllipseShape>());
    group.fitToChildren();
    const std::unique_ptr<Shape> back = group.clone();
    ASSERT_EQ(back->className(), "TdtpGroupShape");
    ASSERT_EQ(back->childCount(), 2);
    auto *loadedStar = dynamic_cast<StarShape *>(back->child(0));
    // The cast works only if the child was rebuilt as its own class, not as a plain shape carrying
    // the name.
    ASSERT_NE(loadedStar, nullptr);
    EXPECT_FLOAT_EQ(loadedStar->starRamiona(), 6);
    EXPECT_EQ(back->child(1)->className(), "TdtpEllipseShape");
    EXPECT_TRUE(back->isGrouped());
}

} // namespace
} // namespace vellora

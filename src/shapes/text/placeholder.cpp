/*
 * Builds the contents of an image placeholder, a white rectangle with a centred caption, inside a
 * given shape. PlaceHolder calls the same function on itself and then fits its own box to the two
 * children.
 */
#include "shapes/text/placeholder.h"

#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"

namespace vellora {

namespace {
constexpr Anchors kScaleWithOwner = anSizeXProp | anSizeYProp | anLeftLock | anTopLock; // 120
constexpr float kWidth = 40, kHeight = 30, kInset = 2;
} // namespace

void addImagePlaceholderChildren(Shape &owner, float width, float height)
{
    auto rect = std::make_unique<RectangleShape>();
    rect->setFillColor(rgbColor(255, 255, 255));
    rect->setOutlineColor(rgbColor(255, 255, 255));
    rect->setOutlineWidth(0);
    rect->setAnchors(kScaleWithOwner);
    rect->setBounds(0, 0, width, height);
    rect->setKeepOnClear(true);
    // The rectangle is added before the caption, and ownership of both passes to the owner.
    owner.addChild(std::move(rect));

    auto memo = std::make_unique<MemoShape>();
    memo->setFontHeightPoints(12);
    memo->setText(u"Place image here");
    memo->setAlignment(taCenter);
    memo->setVertAlign(tvCenter);
    memo->setAutoSize(false);
    memo->setAllowEdit(false);
    memo->setAnchors(kScaleWithOwner);
    // The inset applies on both sides: a 40 by 30 owner gives a caption box of 36 by 26.
    memo->setBounds(kInset, kInset, width - 2 * kInset, height - 2 * kInset);
    memo->setKeepOnClear(true);
    owner.addChild(std::move(memo));
}

PlaceHolder::PlaceHolder()
{
    addImagePlaceholderChildren(*this, kWidth, kHeight);
    fitToChildren();
}

} // namespace vellora

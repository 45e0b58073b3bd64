#pragma once

#include "gfx/polygon.h"
#include "model/shape.h"
#include "model/shape_registry.h"
#include "model/storage.h"
#include "model/xml.h"

#include <string>
#include <vector>

namespace vellora::test {

// A document stand-in that records every call a shape makes into it.
class FakeDocument final : public ShapeHost {
public:
    FakeDocument() : offsets(makeHitOffsets(0.5f)) {}

    void shapeChanged(Shape &s) override { changedShapes.push_back(&s); }
    void selectionChanged(Shape &s) override { selectionChanges.push_back(&s); }
    void shapeRemoved(Shape &s) override { removedShapes.push_back(&s); }
    void setModified(bool value) override { modified = value; }
    bool isLoading() const override { return loading; }
    void beginUpdate() override { ++updateDepth; }
    void endUpdate() override { --updateDepth; }

    // One millimetre is `scale` window pixels, origin at the window's corner.
    WindowPoint docToScreen(DocPoint p) const override { return {p.x * scale, p.y * scale}; }
    DocPoint screenToDoc(WindowPoint p) const override { return {p.x / scale, p.y / scale}; }
    void invalidateRect(const PixelRect &r) override { invalidated.push_back(r); }
    void setCursor(CursorId c) override
    {
        cursorValue = c;
        cursorHistory.push_back(c);
    }
    CursorId cursor() const override { return cursorValue; }
    const std::vector<HitOffset> &hitOffsets() const override { return offsets; }

    std::uint32_t newShapeId() override { return ++lastId; }
    bool isUndoEnabled() const override { return undoEnabled; }
    bool isReplaying() const override { return replaying; }
    void addUndo(ShapeCommand c) override
    {
        if (failUndo)
            throw Error("undo list full");
        undo.push_back(std::move(c));
    }
    void addRedo(ShapeCommand c) override { redo.push_back(std::move(c)); }

    Storage *storage() override { return hasStorage ? &container : nullptr; }
    void releaseTemporaryStreams(Shape &, const std::vector<std::string> &names) override
    {
        for (const auto &n : names)
            container.deleteStream(n);
    }

    void loadError(Shape &, const std::string &message) override { loadErrors.push_back(message); }
    void saveAdditionalInfo(Shape &, XmlElement &) override { ++savesSeen; }
    void loadAdditionalInfo(Shape &, XmlElement &) override { ++loadsSeen; }
    std::unique_ptr<HandlePainter> createHandlePainter(Shape &) override { return nullptr; }
    void endEdit(bool accept) override { editEnds.push_back(accept); }

    float scale = 1;
    bool loading = false;
    bool undoEnabled = true;
    bool failUndo = false; // addUndo throws, as a full undo list would
    bool replaying = false;
    bool modified = false;
    bool hasStorage = true;
    int updateDepth = 0;
    int savesSeen = 0;
    int loadsSeen = 0;
    std::uint32_t lastId = 0;
    CursorId cursorValue = CursorId::Default;
    std::vector<CursorId> cursorHistory;
    std::vector<HitOffset> offsets;
    std::vector<Shape *> changedShapes, selectionChanges, removedShapes;
    std::vector<PixelRect> invalidated;
    std::vector<ShapeCommand> undo, redo;
    std::vector<std::string> loadErrors;
    std::vector<bool> editEnds;
    Storage container;
};

// A shape kind that paints a filled, outlined rectangle over its whole box, and can be
// told which container streams it uses.
class RectTestShape : public Shape {
public:
    std::string_view className() const override { return "TestRectShape"; }

    void paint(Bitmap32 &bitmap, const RenderInfo &) override
    {
        ++paints;
        const AffineTransform t(drawMatrix());
        auto fix = [&](float x, float y) {
            const DocPoint p = t.transformPoint({x, y});
            return toFixedPoint(p.x, p.y);
        };
        Polygon32 box;
        box.add(fix(0, 0));
        box.add(fix(docWidth(), 0));
        box.add(fix(docWidth(), docHeight()));
        box.add(fix(0, docHeight()));
        box.fill(bitmap, fill);
        const double pixelsPerMm = std::hypot(drawMatrix().m11, drawMatrix().m12);
        box.outline().grow(std::int32_t(outlineMm * pixelsPerMm * 0.5 * kFixedOne)).fill(bitmap, outline);
        if (marker) { // a corner square, so mirroring and rotation show
            const float m = docHeight() / 3;
            Polygon32 square;
            square.add(fix(0, 0));
            square.add(fix(m, 0));
            square.add(fix(m, m));
            square.add(fix(0, m));
            square.fill(bitmap, outline);
        }
    }

    void listStreams(std::vector<std::string> &names) const override
    {
        Shape::listStreams(names);
        if (!stream.empty())
            names.push_back(stream);
    }

    void saveToXml(XmlElement &node) const override
    {
        Shape::saveToXml(node);
        node.writeString("Stream", stream, "");
    }

    void loadFromXml(const XmlElement &node) override
    {
        Shape::loadFromXml(node);
        stream = node.readString("Stream", "");
    }

    void renameStream(std::string_view from, std::string_view to) override
    {
        Shape::renameStream(from, to);
        if (stream == from)
            stream = to;
    }

    Color32 fill = 0xFF3060C0;
    Color32 outline = 0xFF000000;
    float outlineMm = 1;
    bool marker = false;
    std::string stream;
    int paints = 0;
};

// A kind whose loading always fails.
class FailingTestShape final : public Shape {
public:
    std::string_view className() const override { return "TestFailingShape"; }
    void loadFromXml(const XmlElement &) override { throw Error("cannot load this"); }
};

inline void registerTestShapes()
{
    registerShapeClass<RectTestShape>();
    registerShapeClass<FailingTestShape>();
}

} // namespace vellora::test

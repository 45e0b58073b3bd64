// The XML form of the shape base, snapshot strings, and undo records of removed children.
#include "model/shape.h"

#include "base/number_text.h"
#include "model/shape_error.h"
#include "model/shape_registry.h"
#include "model/shape_snapshot.h"
#include "model/storage.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

struct AnchorName {
    const char *name;
    Anchors bit;
};

constexpr AnchorName kAnchorNames[] = {
    {"default", anDefault},     {"PosXProp", anPosXProp},   {"PosYProp", anPosYProp},
    {"SizeXProp", anSizeXProp}, {"SizeYProp", anSizeYProp}, {"LeftLock", anLeftLock},
    {"TopLock", anTopLock},     {"RightLock", anRightLock}, {"BottomLock", anBottomLock},
};

// How deep the "Shape" elements being loaded on this thread are nested.
thread_local int t_loadDepth = 0;

class LoadDepth {
public:
    LoadDepth()
    {
        if (t_loadDepth >= kMaxXmlNestingDepth)
            throw ShapeError(kShapesNestedTooDeeply);
        ++t_loadDepth;
    }
    ~LoadDepth() { --t_loadDepth; }
    LoadDepth(const LoadDepth &) = delete;
    LoadDepth &operator=(const LoadDepth &) = delete;
};

} // namespace

void Shape::saveToXml(XmlElement &node) const
{
    node.childOrAdd("ClassName").setText(className());
    node.writeBool("AllowResize", m_allowResize, true);
    node.writeBool("AllowMove", m_allowMove, true);
    node.writeBool("AllowRotate", m_allowRotate, true);
    node.writeBool("AllowSelect", m_allowSelect, true);
    node.writeBool("AllowDelete", m_allowDelete, true);
    node.writeBool("AllowEdit", m_allowEdit, true);
    XmlElement anchors = node.childOrAdd("Anchors");
    for (const AnchorName &a : kAnchorNames)
        anchors.writeBool(a.name, (m_anchors & a.bit) != 0, false);
    node.writeFloat("AspectRatio", m_aspectRatio, 0);
    node.writeFloat("CurbLeft", m_curbs.left, 0);
    node.writeFloat("CurbTop", m_curbs.top, 0);
    node.writeFloat("CurbRight", m_curbs.right, 0);
    node.writeFloat("CurbBottom", m_curbs.bottom, 0);
    node.writeFloat("ConstraintMinHeight", m_constraint.minHeight, 0);
    node.writeFloat("ConstraintMinWidth", m_constraint.minWidth, 0);
    node.writeFloat("ConstraintMaxHeight", m_constraint.maxHeight, 0);
    node.writeFloat("ConstraintMaxWidth", m_constraint.maxWidth, 0);
    node.writeFloat("DocAngle", m_docAngle, 0);
    node.writeFloat("DocLeft", m_docLeft, 0);
    node.writeFloat("DocTop", m_docTop, 0);
    node.writeFloat("DocHeight", m_docHeight, 0);
    node.writeFloat("DocWidth", m_docWidth, 0);
    node.writeBool("Flipped", m_flipped, false);
    node.writeBool("Grouped", m_grouped, false);
    node.writeBool("Mirrored", m_mirrored, false);
    node.writeString("Name", m_name, "");
    node.writeBool("PreserveAspect", m_preserveAspect, false);
    node.writeInt("Tag", m_tag, 0);
    node.writeBool("Visible", m_visible, true);
    node.writeHex("MasterAlpha", m_masterAlpha, 2, 255);
    for (int i = 0; i < childCount(); ++i) {
        XmlElement e = node.addChild("Shape");
        e.setAttribute("Index", intText(i + 1).view());
        m_children[std::size_t(i)]->saveToXml(e);
    }
    if (m_document)
        m_document->saveAdditionalInfo(const_cast<Shape &>(*this), node);
}

void Shape::loadFromXml(const XmlElement &node)
{
    // Loading replaces the shape's content; it is not a change the user can undo piece by piece.
    struct SuspendRecords {
        int &count;
        explicit SuspendRecords(int &c) : count(c) { ++count; }
        ~SuspendRecords() { --count; }
    } suspend(m_recordsSuspended);
    clearChildrenForLoad();
    if (node.isNull())
        throw ShapeError("XML Node is not assigned");
    m_allowResize = node.readBool("AllowResize", true);
    m_allowMove = node.readBool("AllowMove", true);
    m_allowRotate = node.readBool("AllowRotate", true);
    m_allowSelect = node.readBool("AllowSelect", true);
    m_allowDelete = node.readBool("AllowDelete", true);
    m_allowEdit = node.readBool("AllowEdit", true);
    m_aspectRatio = node.readFloat("AspectRatio", 0);
    m_curbs = {node.readFloat("CurbLeft", 0), node.readFloat("CurbTop", 0), node.readFloat("CurbRight", 0),
               node.readFloat("CurbBottom", 0)};
    if (const XmlElement anchors = node.child("Anchors")) {
        Anchors set = 0;
        for (const AnchorName &a : kAnchorNames)
            if (anchors.readBool(a.name, false))
                set |= a.bit;
        m_anchors = set;
    }
    m_constraint = {node.readFloat("ConstraintMinHeight", 0), node.readFloat("ConstraintMinWidth", 0),
                    node.readFloat("ConstraintMaxHeight", 0), node.readFloat("ConstraintMaxWidth", 0)};
    m_docAngle = normalizeAngle(node.readFloat("DocAngle", 0));
    m_cos = std::cos(double(m_docAngle) * kDegToRad);
    m_sin = std::sin(double(m_docAngle) * kDegToRad);
    m_docLeft = node.readFloat("DocLeft", 0);
    m_docTop = node.readFloat("DocTop", 0);
    m_docHeight = node.readFloat("DocHeight", 0);
    m_docWidth = node.readFloat("DocWidth", 0);
    m_flipped = node.readBool("Flipped", false);
    m_mirrored = node.readBool("Mirrored", false);
    m_name = node.readString("Name", "");
    m_grouped = node.readBool("Grouped", false);
    m_preserveAspect = node.readBool("PreserveAspect", false);
    m_tag = node.readInt("Tag", 0);
    m_visible = node.readBool("Visible", true);
    m_masterAlpha = std::min<std::uint32_t>(node.readHex("MasterAlpha", 255), 255);
    markCacheStale();

    int position = 0;
    for (const XmlElement e : node.children("Shape")) {
        const int i = position++;
        Shape *target = nullptr;
        bool created = false;
        try {
            LoadDepth depth;
            target = child(i);
            if (!target) {
                const int index = addChild(createShape(e.readString("ClassName", "")));
                target = child(index);
                created = true;
            }
            target->loadFromXml(e);
            target->afterLoad();
        } catch (const std::exception &ex) {
            reportLoadError(ex.what());
            // A kept child that was reused stays; only a child made for this element goes.
            if (created)
                deleteChild(indexOfChild(target));
        }
    }
    recomputeEffectiveMargins();
    if (m_document) {
        XmlElement e = node;
        m_document->loadAdditionalInfo(*this, e);
    }
}

std::unique_ptr<Shape> Shape::createFromXml(const XmlElement &node)
{
    if (node.isNull())
        throw ShapeError("XML Node is not assigned");
    auto shape = createShape(node.readString("ClassName", ""));
    shape->loadFromXml(node);
    return shape;
}

std::unique_ptr<Shape> Shape::clone() const
{
    XmlDocument doc = XmlDocument::withRoot("shape");
    XmlElement root = doc.root();
    Shape &self = const_cast<Shape &>(*this);
    const std::uint8_t mode = filingMode();
    self.setFilingMode(3);
    try {
        saveToXml(root);
    } catch (...) {
        self.setFilingMode(mode);
        throw;
    }
    self.setFilingMode(mode);
    auto copy = createShape(className());
    copy->loadFromXml(root);
    return copy;
}

// ---- Snapshot strings -------------------------------------------------------------------------

std::string Shape::saveToString() const
{
    std::vector<std::string> names;
    Storage *storage = m_document ? m_document->storage() : nullptr;
    if (storage)
        listStreams(names);
    SnapshotWriter out;
    out.putU32(std::uint32_t(names.size()));
    std::vector<std::uint8_t> data;
    for (const std::string &n : names) {
        out.putBlock(n);
        data.clear();
        if (storage->streamExists(n))
            storage->readStream(n, data);
        out.putBlock(std::string_view(reinterpret_cast<const char *>(data.data()), data.size()));
    }
    XmlDocument doc = XmlDocument::withRoot("shape");
    XmlElement root = doc.root();
    saveToXml(root);
    out.putBlock(doc.save(XmlLayout::Compact));
    return out.take();
}

void Shape::loadFromString(std::string_view bytes)
{
    if (bytes.empty())
        return;
    // Everything is checked before anything changes: a refused snapshot leaves the shape
    // and the container as they were.
    const ParsedSnapshot snap = parseSnapshot(bytes);
    XmlDocument doc = XmlDocument::parse(snap.xml);
    const XmlElement root = doc.root();
    checkShapeNesting(root);

    Storage *storage = m_document ? m_document->storage() : nullptr;
    std::vector<std::pair<std::string, std::string>> renames;
    if (storage && !snap.streams.empty()) {
        // Only streams the loaded shape itself uses may enter the container.
        auto probe = createShape(className());
        probe->loadFromXml(root);
        std::vector<std::string> allowed;
        probe->listStreams(allowed);
        for (const SnapshotStream &s : snap.streams) {
            const bool listed =
                std::any_of(allowed.begin(), allowed.end(), [&](const std::string &a) { return a == s.name; });
            if (!listed || isReservedStreamName(s.name))
                throw ShapeError(kSnapshotForeignStream);
        }
        for (const SnapshotStream &s : snap.streams) {
            if (s.data.empty())
                continue;
            const auto *p = reinterpret_cast<const std::uint8_t *>(s.data.data());
            const std::span<const std::uint8_t> data(p, s.data.size());
            if (storage->streamExists(s.name)) {
                const std::vector<std::uint8_t> existing = storage->readStream(s.name);
                if (std::equal(existing.begin(), existing.end(), data.begin(), data.end()))
                    continue;
                // The name is taken by other data: keep both under different names.
                std::string fresh = storage->uniqueStreamName(streamNameSuffix(s.name));
                storage->writeStream(fresh, data);
                renames.emplace_back(s.name, std::move(fresh));
                continue;
            }
            storage->writeStream(s.name, data);
        }
    }
    loadFromXml(root);
    afterLoad();
    for (const auto &[from, to] : renames)
        renameStream(from, to);
}

// ---- Undo records of removed children and their replay ----------------------------------------

void Shape::recordShapeChange(std::uint8_t kind, Shape &c)
{
    if (kind != sckChildRemoved || !m_document || m_recordsSuspended > 0 ||
        !(m_document->isUndoEnabled() || m_document->isReplaying()))
        return;
    const std::string snapshot = c.saveToString();
    std::vector<std::string> names, temporary;
    c.listStreams(names);
    for (auto &n : names)
        if (Storage::isTempStreamName(n))
            temporary.push_back(std::move(n));
    if (!temporary.empty())
        m_document->releaseTemporaryStreams(c, temporary);
    SnapshotWriter out;
    out.putU32(std::uint32_t(std::max(indexOfChild(&c), 0)));
    out.putU32(c.shapeId());
    out.putBlock(snapshot);
    const std::string bytes = out.take();
    ShapeCommand cmd{sckChildRemoved,
                     m_shapeId,
                     "ClassName",
                     std::string(c.className()),
                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                     c.shapeId()};
    addCommand(std::move(cmd));
}

bool Shape::applyCommand(const ShapeCommand &command)
{
    if (command.shapeId == 0 || command.shapeId != m_shapeId) {
        for (auto &c : m_children)
            if (c->applyCommand(command))
                return true;
        return false;
    }
    switch (command.kind) {
    case sckPropertyChange:
        setPropertyByName(command.propertyName, command.value);
        break;
    case sckChildInserted: {
        int index = -1;
        for (int i = 0; command.childId != 0 && i < childCount(); ++i)
            if (m_children[std::size_t(i)]->shapeId() == command.childId)
                index = i;
        if (index < 0 && !parseInt32(command.value, index))
            index = -1;
        deleteChild(index);
        break;
    }
    case sckChildRemoved: {
        const std::string_view bytes(reinterpret_cast<const char *>(command.snapshot.data()), command.snapshot.size());
        SnapshotReader in(bytes);
        const std::uint32_t index = in.u32();
        const std::uint32_t id = in.u32();
        const std::string_view snapshot = in.block();
        parseSnapshot(snapshot); // refuse a damaged record before anything changes
        auto shape = createShape(command.value);
        Shape &s = *shape;
        // The stored id is in place before the insertion is recorded, so the inverse
        // command names the child by the id older commands know it by.
        s.setDocument(m_document);
        s.setShapeId(id);
        insertChild(int(std::min<std::uint32_t>(index, std::uint32_t(childCount()))), std::move(shape));
        try {
            s.loadFromString(snapshot);
        } catch (...) {
            const int at = indexOfChild(&s);
            releaseChild(s);
            m_children.erase(m_children.begin() + at);
            throw;
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace vellora

// The XML form of the shape base, snapshot strings, and undo records of removed children.
#include "model/shape.h"

#include "base/number_text.h"
#include "model/property_table.h"
#include "model/shape_error.h"
#include "model/shape_registry.h"
#include "model/shape_snapshot.h"
#include "model/storage.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Pairs an anchor's XML element name with its bit. Saving and loading walk the same table, so a
// name changed here no longer matches files already stored.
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
        // The test comes before the increment: a constructor that throws runs no destructor, so a
        // count already raised would stay raised on this thread. In loadFromXml the exception is
        // caught per child, so a shape nested too deeply is reported and left out while its
        // siblings load.
        if (t_loadDepth >= kMaxXmlNestingDepth)
            throw ShapeError(kShapesNestedTooDeeply);
        ++t_loadDepth;
    }
    ~LoadDepth() { --t_loadDepth; }
    LoadDepth(const LoadDepth &) = delete;
    LoadDepth &operator=(const LoadDepth &) = delete;
};

} // namespace

const Shape::Properties &Shape::propertyTable()
{
    // Built at the first call and shared by the shapes afterwards, so it must hold nothing that
    // belongs to one shape. The names are the stored format as well as the keys that undo records
    // use.
    static const Properties table(
        nullptr,
        {
            prop::number<Shape, &Shape::m_allowResize, &Shape::setAllowResize>(PropertyType::Bool, "AllowResize", 1),
            prop::number<Shape, &Shape::m_allowMove, &Shape::setAllowMove>(PropertyType::Bool, "AllowMove", 1),
            prop::number<Shape, &Shape::m_allowRotate, &Shape::setAllowRotate>(PropertyType::Bool, "AllowRotate", 1),
            prop::number<Shape, &Shape::m_allowSelect, &Shape::setAllowSelect>(PropertyType::Bool, "AllowSelect", 1),
            prop::number<Shape, &Shape::m_allowDelete, &Shape::setAllowDelete>(PropertyType::Bool, "AllowDelete", 1),
            prop::number<Shape, &Shape::m_allowEdit, &Shape::setAllowEdit>(PropertyType::Bool, "AllowEdit", 1),
            prop::block<Shape>("Anchors", &Shape::saveAnchors, &Shape::loadAnchors),
            prop::number<Shape, &Shape::m_aspectRatio, &Shape::setAspectRatio>(PropertyType::Float, "AspectRatio", 0),
            marginProperty<&Margins::left>("CurbLeft"),
            marginProperty<&Margins::top>("CurbTop"),
            marginProperty<&Margins::right>("CurbRight"),
            marginProperty<&Margins::bottom>("CurbBottom"),
            constraintProperty<&SizeConstraint::minHeight>("ConstraintMinHeight"),
            constraintProperty<&SizeConstraint::minWidth>("ConstraintMinWidth"),
            constraintProperty<&SizeConstraint::maxHeight>("ConstraintMaxHeight"),
            constraintProperty<&SizeConstraint::maxWidth>("ConstraintMaxWidth"),
            prop::recorded<Shape, &Shape::m_docAngle, &Shape::setDocAngle>(PropertyType::Float, "DocAngle", 0),
            prop::recorded<Shape, &Shape::m_docLeft, &Shape::setDocLeft>(PropertyType::Float, "DocLeft", 0),
            prop::recorded<Shape, &Shape::m_docTop, &Shape::setDocTop>(PropertyType::Float, "DocTop", 0),
            prop::recorded<Shape, &Shape::m_docHeight, &Shape::setDocHeight>(PropertyType::Float, "DocHeight", 0),
            prop::recorded<Shape, &Shape::m_docWidth, &Shape::setDocWidth>(PropertyType::Float, "DocWidth", 0),
            prop::number<Shape, &Shape::m_flipped, &Shape::setFlipped>(PropertyType::Bool, "Flipped", 0),
            prop::number<Shape, &Shape::m_grouped, &Shape::setGrouped>(PropertyType::Bool, "Grouped", 0),
            prop::number<Shape, &Shape::m_mirrored, &Shape::setMirrored>(PropertyType::Bool, "Mirrored", 0),
            prop::text<Shape, &Shape::m_name, &Shape::setName>("Name", "", false),
            prop::number<Shape, &Shape::m_preserveAspect, &Shape::setPreserveAspect>(PropertyType::Bool,
                                                                                     "PreserveAspect", 0),
            prop::number<Shape, &Shape::m_tag, &Shape::setTag>(PropertyType::Int, "Tag", 0),
            prop::number<Shape, &Shape::m_visible, &Shape::setVisible>(PropertyType::Bool, "Visible", 1),
            prop::ranged(prop::recorded<Shape, &Shape::m_masterAlpha, &Shape::setMasterAlpha>(PropertyType::Hex,
                                                                                              "MasterAlpha", 255, 2),
                         0, 255),
        });
    return table;
}

template <auto Field>
Property<Shape> Shape::marginProperty(std::string_view name)
{
    Property<Shape> p;
    p.name = p.xmlName = name;
    p.type = PropertyType::Float;
    p.number = [](const Shape &s) { return double(s.m_curbs.*Field); };
    // Loading writes the raw margin and nothing more; the effective margins are stale until
    // loadFromXml recomputes them at its end.
    p.loadNumber = [](Shape &s, double v) { s.m_curbs.*Field = float(v); };
    return p;
}

template <auto Field>
Property<Shape> Shape::constraintProperty(std::string_view name)
{
    Property<Shape> p;
    p.name = p.xmlName = name;
    p.type = PropertyType::Float;
    p.number = [](const Shape &s) { return double(s.m_constraint.*Field); };
    // The limit is stored without being applied, so loading a constraint does not resize the
    // shape, whatever order the properties arrive in.
    p.loadNumber = [](Shape &s, double v) { s.m_constraint.*Field = float(v); };
    return p;
}

void Shape::saveAnchors(const Shape &shape, XmlElement &node)
{
    // An existing element is reused, so saving twice into one node does not produce two anchor
    // lists.
    XmlElement anchors = node.childOrAdd("Anchors");
    for (const AnchorName &a : kAnchorNames)
        anchors.writeBool(a.name, (shape.m_anchors & a.bit) != 0, false);
}

void Shape::loadAnchors(Shape &shape, const XmlElement &node)
{
    // Without the element the anchors stay as they are.
    if (const XmlElement anchors = node.child("Anchors")) {
        // The set is built from nothing, so an element that is present replaces the old anchors
        // entirely. If it lists just LeftLock as true, the shape ends with anLeftLock alone, and
        // names that are absent count as false.
        Anchors set = 0;
        for (const AnchorName &a : kAnchorNames)
            if (anchors.readBool(a.name, false))
                set |= a.bit;
        shape.m_anchors = set;
    }
}

const Shape::Properties &Shape::properties() const { return propertyTable(); }

void Shape::setPropertyByName(std::string_view property, std::string_view value)
{
    setPropertyFromText(properties(), *this, property, value);
}

void Shape::recordProperty(std::string_view name)
{
    // Replay records even with undo switched off, because the changes it makes have to yield the
    // inverse step.
    if (!m_document || m_recordsSuspended > 0 || !(m_document->isUndoEnabled() || m_document->isReplaying()))
        return;
    const Property<Shape> *p = properties().find(name);
    // An undeclared name, or one whose entry does not record undo, is a mistake in the calling
    // code. It shows up only while recording is active, since the test above returns first.
    if (!p || !p->recordsUndo)
        throw PropertyError("Undo record for an undeclared property \"" + std::string(name) + "\"");
    // The value is read from the shape at this moment, so the call must come before the field
    // changes; afterwards the record would hold the new value and undo would do nothing.
    addCommand(ShapeCommand{sckPropertyChange, m_shapeId, std::string(p->name), undoText(*p, *this), {}, 0});
}

void Shape::saveToXml(XmlElement &node) const
{
    // createFromXml and the child loop of loadFromXml read this name to choose the class to
    // create, so a node without it cannot be matched to a kind.
    node.childOrAdd("ClassName").setText(className());
    propertyTable().save(*this, node);
    for (int i = 0; i < childCount(); ++i) {
        XmlElement e = node.addChild("Shape");
        // Counts from 1. loadFromXml does not read it: children are placed by the order of their
        // elements.
        e.setAttribute("Index", intText(i + 1).view());
        m_children[std::size_t(i)]->saveToXml(e);
    }
    if (m_document)
        m_document->saveAdditionalInfo(const_cast<Shape &>(*this), node);
}

void Shape::loadFromXml(const XmlElement &node)
{
    // Loading replaces the shape's content; it is not a change the user can undo piece by piece.
    const RecordsSuspendedGuard suspend(*this);
    clearChildrenForLoad();
    if (node.isNull())
        throw ShapeError("XML Node is not assigned");
    propertyTable().load(*this, node);
    // The sine and cosine are derived from the angle and are not stored, so they have to be
    // refreshed here or the shape would be turned by its previous angle.
    m_docAngle = normalizeAngle(m_docAngle);
    m_cos = std::cos(double(m_docAngle) * kDegToRad);
    m_sin = std::sin(double(m_docAngle) * kDegToRad);
    m_masterAlpha = std::min<std::uint32_t>(m_masterAlpha, 255);
    markCacheStale();

    int position = 0;
    for (const XmlElement e : node.children("Shape")) {
        // Advances for a failed element too. If the second of three fails and no children were
        // kept, the third looks for child 2, finds none and is added at index 1.
        const int i = position++;
        Shape *target = nullptr;
        bool created = false;
        try {
            LoadDepth depth;
            // A child that survived the clearing is loaded in place, matched by position;
            // otherwise one is created from the element's class name.
            target = child(i);
            if (!target) {
                const int index = addChild(createShape(e.readString("ClassName", "")));
                target = child(index);
                // Set after the child is in the list, so a failure in createShape or addChild does
                // not lead to a deletion for a child that was not added.
                created = true;
            }
            target->loadFromXml(e);
            target->afterLoad();
        } catch (const std::exception &ex) {
            // One bad child is reported and the loop goes on, so the remaining children still
            // load.
            reportLoadError(ex.what());
            // A kept child that was reused stays; only a child made for this element goes.
            if (created)
                deleteChild(indexOfChild(target));
        }
    }
    // Needed because the margin entries of the table write the raw fields directly.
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
    // A failure here reaches the caller, unlike that of a child element, which loadFromXml reports
    // and passes over.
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
    // The mode is part of the shape's state, so it is put back on both ways out; left at 3 it
    // would affect later saves of the original. The copy carries what the XML holds, without
    // stream data.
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
    // Without a storage no streams are listed, and the snapshot consists of a zero count followed
    // by the XML.
    Storage *storage = m_document ? m_document->storage() : nullptr;
    if (storage)
        listStreams(names);
    SnapshotWriter out;
    out.putU32(std::uint32_t(names.size()));
    std::vector<std::uint8_t> data;
    for (const std::string &n : names) {
        // The count is already written, so a listed stream that does not exist still needs its two
        // blocks. It gets an empty one, which loadFromString skips.
        out.putBlock(n);
        // The buffer is shared by the loop; without clearing, a missing stream would be stored
        // with the previous stream's bytes.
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
        // A second loop, so that the names have been checked before the first write; a refusal at
        // the last stream would otherwise leave earlier ones behind.
        for (const SnapshotStream &s : snap.streams) {
            if (s.data.empty())
                continue;
            const auto *p = reinterpret_cast<const std::uint8_t *>(s.data.data());
            const std::span<const std::uint8_t> data(p, s.data.size());
            if (storage->streamExists(s.name)) {
                const std::vector<std::uint8_t> existing = storage->readStream(s.name);
                // Identical bytes under the same name are shared, so pasting a shape back into its
                // own document adds no duplicate streams.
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
    // Comes after loading because the XML still uses the old names; renaming earlier would be
    // overwritten by the load. Until this runs, the shape points at the other data held under the
    // old name.
    for (const auto &[from, to] : renames)
        renameStream(from, to);
}

// ---- Undo records of removed children and their replay ----------------------------------------

void Shape::recordShapeChange(std::uint8_t kind, Shape &c)
{
    if (kind != sckChildRemoved || !m_document || m_recordsSuspended > 0 ||
        !(m_document->isUndoEnabled() || m_document->isReplaying()))
        return;
    // The snapshot must be taken before the temporary streams are released below, or their data
    // would be missing when the child is restored.
    const std::string snapshot = c.saveToString();
    std::vector<std::string> names, temporary;
    c.listStreams(names);
    for (auto &n : names)
        if (Storage::isTempStreamName(n))
            temporary.push_back(std::move(n));
    if (!temporary.empty())
        m_document->releaseTemporaryStreams(c, temporary);
    SnapshotWriter out;
    // The child must still be in the list, or its index is lost and 0 is stored instead. The order
    // index, id, snapshot is the one applyCommand reads back.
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
    // A command for another shape is handed down the tree until a descendant accepts it. Id 0 does
    // not identify a shape, so such a command matches nowhere and the answer is false.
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
        // The recorded index is a fallback for commands whose child id finds no match. After
        // reordering it may name another child, which is why the id is tried first. Text that does
        // not parse leaves -1.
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
        // The reference stays valid after the pointer is moved into the list, because the shape
        // itself does not move.
        Shape &s = *shape;
        // The stored id is in place before the insertion is recorded, so the inverse
        // command names the child by the id older commands know it by.
        s.setDocument(m_document);
        s.setShapeId(id);
        // The parent may have fewer children now than when the record was made: index 5 with 3
        // children becomes 3, which appends. The minimum is taken unsigned, so a huge stored value
        // cannot turn negative.
        insertChild(int(std::min<std::uint32_t>(index, std::uint32_t(childCount()))), std::move(shape));
        try {
            s.loadFromString(snapshot);
        } catch (...) {
            // The position is looked up before the child is released, while it is still known to
            // be in the list. The half-loaded child is then taken out and the error passed on.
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

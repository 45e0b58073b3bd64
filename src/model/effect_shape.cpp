/*
 * Keeps a shape's ordered list of effects, runs them over the rendered raster, and files, edits
 * and undoes them. Edits to the list share one sequence: effectsChanging(), an undo record where
 * one is due, the edit itself, effectsChanged(), then changed(). Records name an effect by an id
 * that survives deletion and restoring, with the list index as a fallback in some kinds. Replaying
 * a record calls the same editing methods, which in turn record the opposite step.
 */
#include "model/effect_shape.h"

#include "base/number_text.h"
#include "model/shape_error.h"
#include "model/shape_snapshot.h"
#include "model/storage.h"
#include "model/xml.h"

#include <algorithm>

namespace vellora {

EffectShape::EffectShape() = default;
EffectShape::~EffectShape() = default;

Effect *EffectShape::effect(int index) const
{
    // Returns null for an index outside the list; deleteEffect(), exchangeEffects() and
    // extractEffect() rely on this as their range check.
    return index >= 0 && index < effectCount() ? m_effects[std::size_t(index)].get() : nullptr;
}

int EffectShape::indexOfEffect(const Effect *effect) const
{
    if (!effect)
        return -1;
    for (int i = 0; i < effectCount(); ++i)
        if (m_effects[std::size_t(i)].get() == effect)
            return i;
    return -1;
}

Effect *EffectShape::effectById(std::uint32_t id) const
{
    for (const auto &e : m_effects)
        if (id != 0 && e->effectId() == id)
            return e.get();
    return nullptr;
}

// Keeps a wanted id that is free, so an effect restored by undo is found again by older records.
// With the counter at 3, a free 7 is returned and the counter rises to 7, making the next new id
// 8; a zero or taken id gets 4 instead.
std::uint32_t EffectShape::takeEffectId(std::uint32_t wanted)
{
    if (wanted != 0 && !effectById(wanted)) {
        m_lastEffectId = std::max(m_lastEffectId, wanted);
        return wanted;
    }
    return ++m_lastEffectId;
}

void EffectShape::effectsChanging()
{
    invalidate();
    markCacheStale();
}

void EffectShape::effectsChanged()
{
    markCacheStale();
    // The margins come before invalidate(), so that the area marked for redrawing reflects the
    // changed effects.
    recomputeEffectiveMargins();
    invalidate();
}

void EffectShape::addEffectCommand(ShapeCommand command)
{
    // The effect list records nothing while it is being filled from a file.
    const ShapeHost *doc = document();
    if (m_loading > 0 || (doc && doc->isLoading()))
        return;
    addCommand(std::move(command));
}

int EffectShape::addEffect(std::unique_ptr<Effect> effect)
{
    if (!effect)
        return -1;
    return insertEffect(effectCount(), std::move(effect));
}

int EffectShape::insertEffect(int index, std::unique_ptr<Effect> effect)
{
    if (!effect || index < 0 || index > effectCount())
        return -1;
    effectsChanging();
    Effect &e = *effect;
    // The id is settled before the record is made, because the record carries it. An effect
    // arriving from another shape may get a new id here if its own is taken.
    e.setEffectId(takeEffectId(e.effectId()));
    addEffectCommand(
        ShapeCommand{sckEffectInserted, shapeId(), {}, std::string(intText(index).view()), {}, e.effectId()});
    // Only the owning pointer moves; the reference e stays valid when the vector grows.
    m_effects.insert(m_effects.begin() + index, std::move(effect));
    e.setShape(this);
    effectsChanged();
    changed();
    return index;
}

Effect *EffectShape::addEffectOfClass(std::string_view className, bool enabled)
{
    return insertEffectOfClass(effectCount(), className, enabled);
}

Effect *EffectShape::insertEffectOfClass(int index, std::string_view className, bool enabled)
{
    auto e = createEffect(className);
    Effect *raw = e.get();
    // Set before insertion, so the first redraw sees the right state and undo holds a single
    // insertion step.
    raw->m_enabled = enabled;
    return insertEffect(index, std::move(e)) < 0 ? nullptr : raw;
}

void EffectShape::deleteEffect(int index)
{
    Effect *e = effect(index);
    if (!e)
        return;
    effectsChanging();
    if (document()) {
        ShapeCommand c{sckEffectDeleted, shapeId(), std::string(intText(index).view()), std::string(e->className()), {},
                       e->effectId()};
        // Taken before the stream deletion and the erase below, since it copies both the stream
        // contents and the parameters that undo needs.
        const std::string blob = effectBlob(*e);
        c.snapshot.assign(blob.begin(), blob.end());
        addEffectCommand(std::move(c));
        if (Storage *storage = document()->storage()) {
            std::vector<std::string> names;
            e->listStreams(names);
            // Only streams whose names begin with "TMP" are removed from storage; others the
            // effect lists stay there.
            for (const auto &n : names)
                if (n.starts_with("TMP") && storage->streamExists(n))
                    storage->deleteStream(n);
        }
    }
    m_effects.erase(m_effects.begin() + index);
    effectsChanged();
    changed();
}

int EffectShape::removeEffect(Effect *effect)
{
    // An effect that is not in this list gives -1, which deleteEffect() ignores and the caller
    // receives.
    const int index = indexOfEffect(effect);
    deleteEffect(index);
    return index;
}

void EffectShape::exchangeEffects(int i, int j, bool record)
{
    if (i == j || !effect(i) || !effect(j))
        return;
    effectsChanging();
    // The record holds both ids rather than positions. Swapping the same pair again restores the
    // order, so one record form serves both undo and redo.
    if (record)
        addEffectCommand(ShapeCommand{sckEffectExchanged, shapeId(), {}, std::string(intText(std::int64_t(effect(j)->effectId())).view()),
                                  {}, effect(i)->effectId()});
    std::swap(m_effects[std::size_t(i)], m_effects[std::size_t(j)]);
    effectsChanged();
    changed();
}

std::unique_ptr<Effect> EffectShape::extractEffect(int index)
{
    if (!effect(index))
        return nullptr;
    effectsChanging();
    std::unique_ptr<Effect> taken = std::move(m_effects[std::size_t(index)]);
    m_effects.erase(m_effects.begin() + index);
    // Cuts the link to this shape, so later setter calls on the detached effect neither record nor
    // notify here. The id is left as it was.
    taken->setShape(nullptr);
    effectsChanged();
    changed();
    return taken;
}

// ---- Effect blob ---------------------------------------------------------------------------

std::string EffectShape::effectBlob(const Effect &effect) const
{
    // The layout is a stream count, a name block and a data block for each stream, then the
    // effect's XML. restoreEffect() must read them in the same order. Without a storage the count
    // is 0 and only the XML follows.
    SnapshotWriter out;
    Storage *storage = document() ? document()->storage() : nullptr;
    std::vector<std::string> names;
    if (storage)
        effect.listStreams(names);
    out.putU32(std::uint32_t(names.size()));
    for (const auto &n : names) {
        out.putBlock(n);
        std::vector<std::uint8_t> bytes;
        // A listed stream that does not exist is written as an empty block, which restoreEffect()
        // skips instead of creating an empty stream.
        if (storage->streamExists(n))
            bytes = storage->readStream(n);
        out.putBlock({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
    }
    XmlDocument doc = XmlDocument::withRoot("effect");
    XmlElement root = doc.root();
    effect.saveToXml(root);
    out.putBlock(doc.save(XmlLayout::Compact));
    return out.take();
}

void EffectShape::restoreEffect(Effect &effect, std::string_view blob)
{
    if (blob.empty())
        return;
    SnapshotReader in(blob);
    const std::uint32_t count = in.u32();
    // Each entry takes at least two length words: a larger count cannot be genuine.
    if (count > in.remaining() / 8)
        throw ShapeError(kSnapshotDamaged);
    // The entries are views into the blob, which must outlive this call; nothing is copied until
    // the streams are written.
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view name = in.block();
        const std::string_view data = in.block();
        if (isReservedStreamName(name))
            throw ShapeError(kSnapshotForeignStream);
        entries.emplace_back(name, data);
    }
    const std::string_view xml = in.block();
    // Parsed before the first stream is written, so malformed XML throws while storage and effect
    // are still untouched.
    XmlDocument doc = XmlDocument::parse(xml);
    Storage *storage = document() ? document()->storage() : nullptr;
    // Streams go in before the parameters are loaded, so that update() can find the data they
    // refer to.
    if (storage)
        for (const auto &[name, data] : entries)
            if (!data.empty())
                storage->writeStream(name, {reinterpret_cast<const std::uint8_t *>(data.data()), data.size()});
    effect.loadFromXml(doc.root());
    // Tables built from the parameters must follow the restored values.
    effect.update();
}

// ---- Shape overrides -----------------------------------------------------------------------

void EffectShape::listStreams(std::vector<std::string> &names) const
{
    Shape::listStreams(names);
    for (const auto &e : m_effects)
        e->listStreams(names);
}

bool EffectShape::isMirroredOrFlipped() const
{
    if (Shape::isMirroredOrFlipped())
        return true;
    // One enabled effect is enough to give the same answer as real mirroring; disabled effects do
    // not count.
    return std::any_of(m_effects.begin(), m_effects.end(), [](const auto &e) { return e->isEnabled(); });
}

void EffectShape::postProcess(Bitmap32 &bitmap, const RenderInfo &info)
{
    if (!m_effects.empty())
        runEffects(bitmap, info);
    Shape::postProcess(bitmap, info);
}

// Works in two passes, first finding which intermediate bitmaps will be read, then painting. If
// effect 2 has source 0, effect 0 is marked, the bitmap is copied after its turn, and effect 2
// reads that copy while working on the result of effect 1. Unread stages are not copied.
void EffectShape::runEffects(Bitmap32 &bitmap, const RenderInfo &info)
{
    const int count = effectCount();
    for (int i = 0; i < count; ++i) {
        Effect &e = *m_effects[std::size_t(i)];
        const std::int32_t s = e.source();
        // A source that is not an earlier effect of the list reads the working bitmap.
        if (s == kSourcePreEffect) {
            // Copied once, before any effect has run, and shared by all effects that ask for it.
            if (!m_preEffect)
                m_preEffect = std::make_unique<Bitmap32>(bitmap);
        } else if (s >= 0 && s < i) {
            m_effects[std::size_t(s)]->m_snapshotMark = true;
        }
    }
    // A destructor does the clearing so that marks, snapshots and views are also dropped when an
    // effect throws.
    struct Cleanup {
        EffectShape &shape;
        ~Cleanup()
        {
            for (auto &e : shape.m_effects) {
                e->m_snapshotMark = false;
                e->m_snapshot.reset();
                e->m_sourceView = nullptr;
            }
            shape.m_preEffect.reset();
        }
    } cleanup{*this};
    for (int i = 0; i < count; ++i) {
        Effect &e = *m_effects[std::size_t(i)];
        if (e.isEnabled()) {
            const std::int32_t s = e.source();
            if (s == kSourcePreEffect)
                e.m_sourceView = m_preEffect.get();
            else if (s >= 0 && s < i)
                e.m_sourceView = m_effects[std::size_t(s)]->m_snapshot.get();
            e.apply(bitmap, info);
            e.m_sourceView = nullptr;
        }
        // Done for disabled effects too: their snapshot is the bitmap as the effects before them
        // left it, so a later reader still gets an image.
        if (e.m_snapshotMark)
            e.m_snapshot = std::make_unique<Bitmap32>(bitmap);
    }
}

void EffectShape::adjustMargins(Margins &margins) const
{
    // Disabled effects are asked as well; whether they widen the margins is up to their own
    // override.
    for (const auto &e : m_effects)
        e->adjustMargins(margins);
    Shape::adjustMargins(margins);
}

void EffectShape::clearChildrenForLoad()
{
    m_effects.clear();
    Shape::clearChildrenForLoad();
}

void EffectShape::loadFromXml(const XmlElement &node)
{
    Shape::loadFromXml(node);
    // While this is above zero, addEffectCommand() drops the records that addEffect() would make.
    // The destructor below lowers it again even if loading throws.
    ++m_loading;
    struct Done {
        int &n;
        ~Done() { --n; }
    } done{m_loading};
    for (XmlElement el : node.children("Effect")) {
        auto e = createEffect(el.readString("ClassName", ""));
        Effect &ref = *e;
        // Added before its parameters are read, so the effect already knows its shape while
        // loading. The reference taken above stays valid, as only ownership moves.
        addEffect(std::move(e));
        ref.loadFromXml(el);
        ref.update();
    }
    // Insertion computed the margins from default parameters, so they are worked out again from
    // the loaded ones.
    recomputeEffectiveMargins();
}

void EffectShape::saveToXml(XmlElement &node) const
{
    Shape::saveToXml(node);
    int index = 0;
    for (const auto &e : m_effects) {
        XmlElement el = node.addChild("Effect");
        // The filed index starts at 1, but loadFromXml() does not read it: the order of the
        // elements decides the order of the list.
        el.setAttribute("Index", intText(++index).view());
        e->saveToXml(el);
    }
}

bool EffectShape::applyCommand(const ShapeCommand &command)
{
    // Records for another shape, for shape id 0 or of a kind outside the effect range are left to
    // the base class.
    if (command.shapeId == 0 || command.shapeId != shapeId() || command.kind < sckEffectInserted ||
        command.kind > sckEffectExchanged)
        return Shape::applyCommand(command);
    switch (command.kind) {
    case sckEffectInserted: {
        std::int32_t index = -1;
        // The id is tried first because other edits may have shifted the index. If neither yields
        // an effect, deleteEffect() does nothing.
        if (Effect *e = effectById(command.childId))
            index = indexOfEffect(e);
        else if (!parseInt32(command.value, index))
            index = -1;
        deleteEffect(index);
        break;
    }
    case sckEffectDeleted: {
        std::int32_t index = 0;
        if (!parseInt32(command.propertyName, index))
            throw ShapeError(kSnapshotDamaged);
        const std::string_view blob(reinterpret_cast<const char *>(command.snapshot.data()), command.snapshot.size());
        // Restored before insertion so a damaged record changes nothing.
        auto e = createEffect(command.value);
        restoreEffect(*e, blob);
        // Restores the old identity, which insertEffect() keeps if it is free, so earlier property
        // and exchange records still find this effect.
        e->setEffectId(command.childId);
        // The list may be shorter than when the record was made: index 5 in a list of 2 becomes 2
        // and appends.
        insertEffect(std::clamp(index, 0, effectCount()), std::move(e));
        break;
    }
    case sckEffectProperty: {
        const std::string_view name = command.propertyName;
        const auto dot = name.find('.');
        if (dot == std::string_view::npos)
            break;
        Effect *e = effectById(command.childId);
        std::int32_t index = -1;
        // For "2.Source" the part before the dot gives index 2, used only when the id finds
        // nothing; the part after it names the property.
        if (!e && parseInt32(name.substr(0, dot), index))
            e = effect(index);
        if (e)
            e->setPropertyByName(name.substr(dot + 1), command.value);
        break;
    }
    case sckEffectExchanged: {
        std::int32_t other = 0;
        const Effect *a = effectById(command.childId);
        const Effect *b = parseInt32(command.value, other) ? effectById(std::uint32_t(other)) : nullptr;
        // Recording is switched on so that the replayed swap can itself be reversed. If either
        // effect is gone, nothing is swapped.
        if (a && b)
            exchangeEffects(indexOfEffect(a), indexOfEffect(b), true);
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace vellora

/*
 * Implements the base image effect, which paints nothing itself, and the registry that turns class
 * names into effect objects. A setter records the old value, assigns the new one and then has the
 * owning shape drop its caches and redraw. Filing, copying and undo replay go through the property
 * tables, so a parameter missing from them takes no part in any of the three. An effect without a
 * shape can still be changed, but it records nothing and notifies no shape.
 */
#include "model/effect.h"

#include "base/number_text.h"
#include "model/effect_shape.h"
#include "model/xml.h"

#include <algorithm>

namespace vellora {

std::string Effect::displayName() const
{
    const std::string_view name = className();
    // Ten characters are the prefix and suffix together. "TdtpBlurEffect" has 14, so 4 are taken
    // from position 4, giving "Blur"; "TdtpEffect" has nothing between them and is returned whole.
    if (name.size() <= 10)
        return std::string(name);
    return std::string(name.substr(4, name.size() - 10));
}

void Effect::beforeChange()
{
    if (m_shape)
        m_shape->effectsChanging();
}

void Effect::apply(Bitmap32 &, const RenderInfo &) {}
void Effect::update() {}
void Effect::adjustMargins(Margins &) const {}
void Effect::listStreams(std::vector<std::string> &) const {}

void Effect::afterChange()
{
    if (m_shape)
        m_shape->effectsChanged();
}

const Effect::Properties &Effect::propertyTable()
{
    static const Properties table(
        nullptr,
        {
            prop::recorded<Effect, &Effect::m_enabled, &Effect::setEnabled>(PropertyType::Bool, "Enabled", 0),
            prop::recorded<Effect, &Effect::m_source, &Effect::setSource>(PropertyType::Int, "Source", kSourceNone),
        });
    return table;
}

const Effect::Properties &Effect::properties() const { return propertyTable(); }

void Effect::setPropertyByName(std::string_view name, std::string_view value)
{
    setPropertyFromText(properties(), *this, name, value);
}

namespace {

// The chain of tables of an effect, the base's first: effects file every table in order.
std::vector<const Effect::Properties *> tableChain(const Effect &effect)
{
    std::vector<const Effect::Properties *> chain;
    // Walks from the most derived table to the root, whose parent is null; inserting at the front
    // reverses that order.
    for (const Effect::Properties *t = &effect.properties(); t; t = t->parent())
        chain.insert(chain.begin(), t);
    return chain;
}

} // namespace

void Effect::loadFromXml(const XmlElement &node)
{
    for (const Properties *t : tableChain(*this))
        t->load(*this, node);
}

void Effect::saveToXml(XmlElement &node) const
{
    // Written unconditionally: a file without it names no class at all.
    node.childOrAdd("ClassName").setText(className());
    for (const Properties *t : tableChain(*this))
        t->save(*this, node);
}

// The base XML form holds neither the effect id nor the shape, so the target keeps its own
// identity and owner.
void Effect::assign(const Effect &source)
{
    XmlDocument doc = XmlDocument::withRoot("effect");
    XmlElement root = doc.root();
    source.saveToXml(root);
    loadFromXml(root);
    update();
}

int Effect::indexInShape() const { return m_shape ? m_shape->indexOfEffect(this) : -1; }

void Effect::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    // Must precede the assignment, because the record reads the old value from the field. No
    // update() follows, unlike in commonChange(): the parameters are unchanged.
    recordProperty("Enabled");
    m_enabled = value;
    afterChange();
    if (m_shape)
        m_shape->changed();
}

void Effect::setSource(std::int32_t value)
{
    if (value == m_source)
        return;
    recordProperty("Source");
    m_source = value;
    commonChange();
}

void Effect::commonChange()
{
    update();
    afterChange();
    if (m_shape)
        m_shape->changed();
}

void Effect::recordProperty(std::string_view name)
{
    if (!m_shape || !m_shape->document())
        return;
    // Checked only once the effect belongs to a shape in a document, so an undeclared name goes
    // unnoticed on a detached effect.
    const Property<Effect> *p = properties().find(name);
    if (!p || !p->recordsUndo)
        throw PropertyError("Undo record for an undeclared effect property \"" + std::string(name) + "\"");
    ShapeCommand c;
    c.kind = sckEffectProperty;
    c.shapeId = m_shape->shapeId();
    // For the third effect's source this gives "2.Source". The index is a fallback for replay,
    // which looks for childId first.
    c.propertyName = std::string(intText(indexInShape()).view()) + "." + std::string(name);
    c.value = undoText(*p, *this);
    c.childId = m_effectId;
    m_shape->addEffectCommand(std::move(c));
}

const Bitmap32 &Effect::sourceBitmap(const Bitmap32 &working) const { return m_sourceView ? *m_sourceView : working; }

// ---- Registry ------------------------------------------------------------------------------

namespace {

std::vector<EffectClassHolder> &registry()
{
    // Built on first use, so a registration made during static initialisation finds a ready list.
    // The base class must stay at the front, where findEffectClass() takes its fallback.
    static std::vector<EffectClassHolder> list{{"TdtpEffect", [] { return std::make_unique<Effect>(); }, false}};
    return list;
}

} // namespace

void registerEffectClass(std::string_view className, EffectFactory create, bool visible)
{
    auto &list = registry();
    // The first registration of a name wins; a later one is ignored without an error.
    for (const auto &h : list)
        if (h.className == className)
            return;
    list.push_back({std::string(className), create, visible});
}

EffectFactory findEffectClass(std::string_view className)
{
    const auto &list = registry();
    for (const auto &h : list)
        if (h.className == className)
            return h.create;
    return list.front().create;
}

std::unique_ptr<Effect> createEffect(std::string_view className) { return findEffectClass(className)(); }

std::vector<EffectName> effectNames()
{
    std::vector<EffectName> out;
    for (const auto &h : registry())
        if (h.visible)
            out.push_back({h.create()->displayName(), h.className});
    return out;
}

} // namespace vellora

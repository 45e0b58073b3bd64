#include "model/effect.h"

#include "base/number_text.h"
#include "model/effect_shape.h"
#include "model/xml.h"

#include <algorithm>

namespace vellora {

std::string Effect::displayName() const
{
    const std::string_view name = className();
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

void Effect::setPropertyByName(std::string_view name, std::string_view value)
{
    if (equalsIgnoreAsciiCase(name, "Source")) {
        std::int32_t v = 0;
        if (parseInt32(value, v))
            setSource(v);
    } else if (equalsIgnoreAsciiCase(name, "Enabled")) {
        setEnabled(value == "True");
    }
}

void Effect::loadFromXml(const XmlElement &node)
{
    m_enabled = node.readBool("Enabled", false);
    m_source = node.readInt("Source", kSourceNone);
}

void Effect::saveToXml(XmlElement &node) const
{
    // Written unconditionally: a file without it names no class at all.
    node.childOrAdd("ClassName").setText(className());
    node.writeBool("Enabled", m_enabled, false);
    node.writeInt("Source", m_source, kSourceNone);
}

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
    recordProperty("Enabled", m_enabled ? "True" : "False");
    m_enabled = value;
    afterChange();
    if (m_shape)
        m_shape->changed();
}

void Effect::setSource(std::int32_t value)
{
    if (value == m_source)
        return;
    recordProperty("Source", intText(m_source).view());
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

void Effect::recordProperty(std::string_view name, std::string_view oldValue)
{
    if (!m_shape || !m_shape->document())
        return;
    ShapeCommand c;
    c.kind = sckEffectProperty;
    c.shapeId = m_shape->shapeId();
    c.propertyName = std::string(intText(indexInShape()).view()) + "." + std::string(name);
    c.value = std::string(oldValue);
    c.childId = m_effectId;
    m_shape->addEffectCommand(std::move(c));
}

const Bitmap32 &Effect::sourceBitmap(const Bitmap32 &working) const { return m_sourceView ? *m_sourceView : working; }

// ---- Registry ------------------------------------------------------------------------------

namespace {

std::vector<EffectClassHolder> &registry()
{
    static std::vector<EffectClassHolder> list{{"TdtpEffect", [] { return std::make_unique<Effect>(); }, false}};
    return list;
}

} // namespace

void registerEffectClass(std::string_view className, EffectFactory create, bool visible)
{
    auto &list = registry();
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

#pragma once

#include "gfx/bitmap32.h"
#include "model/property_table.h"
#include "model/shape_geometry.h"
#include "model/value_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class EffectShape;
class XmlElement;

// Source values: what an effect may read besides the bitmap it works on.
constexpr std::int32_t kSourceNone = -2;
constexpr std::int32_t kSourcePreEffect = -1;

// One image effect in a shape's list. It changes the shape's rendered raster in place
// and may widen the shape's margins for what it paints outside the box. Concrete
// effects override apply(), update() and adjustMargins(), declare their parameters in
// a property table (filing and undo replay read it), and are registered by
// registerBuiltins().
class Effect {
public:
    using Properties = PropertyTable<Effect>;

    Effect() = default;
    virtual ~Effect() = default;
    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;

    // The class name filed in "ClassName".
    virtual std::string_view className() const { return "TdtpEffect"; }
    // The class name without its "Tdtp" prefix and "Effect" suffix.
    virtual std::string displayName() const;
    // Why an enabled effect currently draws nothing (a profile that is missing, say), for
    // the effect panel to show beside the name; empty while it works.
    virtual std::string stateText() const { return {}; }

    virtual void beforeChange();
    virtual void apply(Bitmap32 &bitmap, const RenderInfo &info);
    virtual void update();
    virtual void setShape(EffectShape *shape) { m_shape = shape; }
    virtual void adjustMargins(Margins &margins) const;
    // The effect's parameters; a kind with parameters of its own chains its table to its
    // parent's and returns it here.
    virtual const Properties &properties() const;
    static const Properties &propertyTable();
    // Replays an undo record through the property table; an undeclared name is an error.
    void setPropertyByName(std::string_view name, std::string_view value);
    virtual void listStreams(std::vector<std::string> &names) const;
    // Files every table of the kind, the base's first; a kind overrides these only for
    // what its table cannot express, and calls them first.
    virtual void loadFromXml(const XmlElement &node);
    virtual void saveToXml(XmlElement &node) const;
    virtual void afterChange();

    // Copies another effect through its XML form, then rebuilds the tables.
    void assign(const Effect &source);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value);
    std::int32_t source() const { return m_source; }
    void setSource(std::int32_t value);
    EffectShape *shape() const { return m_shape; }
    int indexInShape() const;

    // Identity inside the owning shape; undo records find the effect by it, so
    // reordering the list cannot make a record act on the wrong effect.
    std::uint32_t effectId() const { return m_effectId; }
    void setEffectId(std::uint32_t id) { m_effectId = id; }

    // The bitmap this effect reads during a pass: its source's snapshot, the pre-effect
    // rendering, or the working bitmap itself. Valid only inside apply().
    const Bitmap32 &sourceBitmap(const Bitmap32 &working) const;

protected:
    // update(), afterChange(), then the shape's changed(): every parameter setter ends here.
    void commonChange();
    // Records the current (old) value of a property of the table under "<index>.<name>";
    // call it before the field changes.
    void recordProperty(std::string_view name);

private:
    friend class EffectShape;

    bool m_enabled = true;
    EffectShape *m_shape = nullptr;
    std::int32_t m_source = kSourceNone;
    std::uint32_t m_effectId = 0;
    // Pass-only state.
    bool m_snapshotMark = false;
    std::unique_ptr<Bitmap32> m_snapshot;
    const Bitmap32 *m_sourceView = nullptr;
};

using EffectFactory = std::unique_ptr<Effect> (*)();

struct EffectClassHolder {
    std::string className;
    EffectFactory create = nullptr;
    bool visible = false;
};

// Appends a class unless one of that name is registered. The base class is always
// present as the first, invisible entry.
void registerEffectClass(std::string_view className, EffectFactory create, bool visible);

template <class T>
void registerEffectClass(bool visible)
{
    registerEffectClass(
        T().className(), [] { return std::unique_ptr<Effect>(new T()); }, visible);
}

// The class of that exact name, or the base effect when none matches.
[[nodiscard]] EffectFactory findEffectClass(std::string_view className);
[[nodiscard]] std::unique_ptr<Effect> createEffect(std::string_view className);

struct EffectName {
    std::string displayName;
    std::string className;
};
// Display names of every visible class, in registration order.
std::vector<EffectName> effectNames();

} // namespace vellora

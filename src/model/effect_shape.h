#pragma once

#include "model/effect.h"
#include "model/shape.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vellora {

// Undo record kinds of effect lists (after the shape's own kinds).
enum EffectCommandKind : std::uint8_t {
    sckEffectInserted = 3, // value: index; childId: the effect's id
    sckEffectDeleted = 4,  // propertyName: index; value: class name; snapshot: the effect blob
    sckEffectProperty = 5, // propertyName: "<index>.<name>"; value: old value; childId: the effect's id
    sckEffectExchanged = 6, // childId and value: the ids of the two effects that traded places
};

// A shape that carries an ordered list of image effects. Its content is rendered into
// the cached raster, then every enabled effect runs over that raster in list order.
class EffectShape : public Shape {
public:
    EffectShape();
    ~EffectShape() override;

    std::string_view className() const override { return "TdtpEffectShape"; }

    int effectCount() const { return int(m_effects.size()); }
    Effect *effect(int index) const;
    int indexOfEffect(const Effect *effect) const;
    Effect *effectById(std::uint32_t id) const;
    template <class T>
    T *findEffect() const
    {
        for (const auto &e : m_effects)
            if (auto *t = dynamic_cast<T *>(e.get()))
                return t;
        return nullptr;
    }

    // Returns the new index, or -1 for no effect.
    int addEffect(std::unique_ptr<Effect> effect);
    // Accepts 0 <= index <= count; otherwise the effect is dropped and -1 returned.
    int insertEffect(int index, std::unique_ptr<Effect> effect);
    Effect *addEffectOfClass(std::string_view className, bool enabled);
    Effect *insertEffectOfClass(int index, std::string_view className, bool enabled);
    void deleteEffect(int index);
    int removeEffect(Effect *effect);
    // Swaps two effects. Only a user's reordering is a step of its own (`record`): the
    // other records find their effects by identity, whatever the order.
    void exchangeEffects(int i, int j, bool record = false);
    // Takes an effect out of the list without an undo record (moving effects out of a
    // shape that no document holds, such as a style being loaded).
    [[nodiscard]] std::unique_ptr<Effect> extractEffect(int index);

    // The two halves of every list or parameter change: the old screen area and the
    // caches of the parent chain go first, then caches, margins and the new area.
    void effectsChanging();
    void effectsChanged();

    // Hands a record to the document's undo (or, while replaying, redo) list.
    void addEffectCommand(ShapeCommand command);

    // The byte form of one effect with its storage entries (undo of a deletion).
    std::string effectBlob(const Effect &effect) const;
    // Restores an effect from such bytes; damaged bytes throw before anything changes.
    void restoreEffect(Effect &effect, std::string_view blob);

    void listStreams(std::vector<std::string> &names) const override;
    bool isMirroredOrFlipped() const override;
    void postProcess(Bitmap32 &bitmap, const RenderInfo &info) override;
    void adjustMargins(Margins &margins) const override;
    void clearChildrenForLoad() override;
    void loadFromXml(const XmlElement &node) override;
    bool applyCommand(const ShapeCommand &command) override;
    void saveToXml(XmlElement &node) const override;

    // The pre-effect rendering during a pass (null outside one or when no effect reads it).
    const Bitmap32 *preEffectBitmap() const { return m_preEffect.get(); }

private:
    void runEffects(Bitmap32 &bitmap, const RenderInfo &info);
    std::uint32_t takeEffectId(std::uint32_t wanted);

    std::vector<std::unique_ptr<Effect>> m_effects;
    std::unique_ptr<Bitmap32> m_preEffect;
    std::uint32_t m_lastEffectId = 0;
    int m_loading = 0;
};

} // namespace vellora

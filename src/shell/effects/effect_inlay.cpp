/*
 * Builds the settings panel for one kind of effect and keeps it in step with the effect it is
 * pointed at. The constructor creates the controls once, before there is an effect, and the
 * builders store functions in m_fills that read the effect's values into them. setEffect runs
 * those functions with m_filling set; the user's edits travel the other way through apply, which
 * wraps them in an undo step, reports errors and calls onChanged. The builders' lambdas look the
 * effect up on each call, so one panel can serve one effect after another, provided their class
 * fits the panel's kind.
 */
#include "shell/effects/effect_inlay.h"

#include "edit/effect_list.h"
#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/shadow_frame_effects.h"
#include "effects/texture_effect.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/resources/bitmap_resource.h"
#include "shell/panels/color_panel.h"
#include "shell/panels/number_box.h"
#include "shell/panels/panel_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {

// Gives null for a null effect as well as for one of another class. The lambdas in the builders
// use the result unchecked and rely on the panel's kind matching the effect.
template <class T>
T *as(Effect *e)
{
    return dynamic_cast<T *>(e);
}

// The pattern must hold exactly one conversion for a double, because the arguments are not checked
// against it. A literal percent sign is written twice, as in %3.1f%%.
QString format(const char *pattern, double value)
{
    return QString::asprintf(pattern, value);
}

} // namespace

// Chooses by class name. A null effect and a class not listed here both give Plain, a panel with
// nothing but the name bar. A new kind needs an entry here, in build and in both tables indexed by
// Kind.
EffectInlay::Kind EffectInlay::kindFor(const Effect *effect)
{
    if (!effect)
        return Kind::Plain;
    const std::string_view c = effect->className();
    if (c == "TdtpBrightContrEffect")
        return Kind::BrightContr;
    if (c == "TdtpHSLAdjustEffect")
        return Kind::HslAdjust;
    if (c == "TdtpSepiaEffect")
        return Kind::Sepia;
    if (c == "TdtpShadowEffect")
        return Kind::Shadow;
    if (c == "TdtpFrameEffect")
        return Kind::Frame;
    if (c == "TdtpGradientEffect")
        return Kind::Gradient;
    if (c == "TdtpTextureEffect")
        return Kind::Texture;
    return Kind::Plain;
}

EffectInlay::EffectInlay(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Indexed by the value of the kind, so the entries must stay in the order of the Kind
    // enumeration.
    static const char *const names[] = {"TfrInlay",       "TfrBrightContrInlay", "TfrHslAdjustInlay",
                                        "TfrSepiaInlay",  "TfrShadowInlay",      "TfrFrameInlay",
                                        "TfrGradientInlay", "TfrTextureInlay"};
    setObjectName(QString::fromLatin1(names[int(kind)]));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(4);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlName"));
    // Without this the bar would not paint the dark background role set on the next line.
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Dark);
    bar->setFixedHeight(22);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    m_name = new QLabel(bar);
    m_name->setObjectName(QStringLiteral("lbName"));
    m_name->setProperty("vellora_dynamic", true);
    QFont bold = m_name->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    m_name->setFont(bold);
    m_name->setForegroundRole(QPalette::BrightText);
    m_name->setAccessibleName(tr("Effect name"));
    m_state = new QLabel(bar);
    m_state->setObjectName(QStringLiteral("lbState"));
    m_state->setProperty("vellora_dynamic", true);
    m_state->setForegroundRole(QPalette::BrightText);
    m_state->setAccessibleName(tr("Effect state"));
    barLayout->addWidget(m_name, 1);
    barLayout->addWidget(m_state);
    m_body->addWidget(bar);
    // Comes last because the builders append their rows to m_body, below the name bar.
    build();
}

void EffectInlay::build()
{
    switch (m_kind) {
    case Kind::BrightContr:
        buildBrightContr();
        break;
    case Kind::HslAdjust:
        buildHsl();
        break;
    case Kind::Sepia:
        buildSepia();
        break;
    case Kind::Shadow:
        buildShadow();
        break;
    case Kind::Frame:
        buildFrame();
        break;
    case Kind::Gradient:
        buildGradient();
        break;
    case Kind::Texture:
        buildTexture();
        break;
    case Kind::Plain:
        break;
    }
}

// Points the panel at an effect, or at none when null. With none, the name and state go blank and
// the controls keep their last values, since the fill functions would dereference the effect;
// apply ignores edits until another effect is set.
void EffectInlay::setEffect(Effect *effect)
{
    m_effect = effect;
    // Filling the controls makes several of them emit their change signals. While this is set,
    // apply returns at once, so showing an effect neither changes it nor adds undo steps.
    m_filling = true;
    // Also in the order of Kind. The empty first entry is never shown, because a Plain panel takes
    // its caption from the effect itself.
    static const char *const captions[] = {"",      "Brightness / Contrast", "HSL Adjustment", "Sepia",
                                           "Shadow", "Frame",                 "Gradient",       "Texture"};
    QString name;
    if (effect)
        name = m_kind == Kind::Plain ? QString::fromStdString(effectCaption(*effect)) : tr(captions[int(m_kind)]);
    m_name->setText(effect ? QStringLiteral("  ") + name : QString());
    m_state->setText(!effect ? QString()
                     : effect->isEnabled() ? constant("Enabled", tr("Enabled"))
                                           : constant("Disabled", tr("Disabled")));
    if (effect && !effect->stateText().empty())
        m_state->setToolTip(QString::fromStdString(effect->stateText()));
    if (effect)
        for (const Fill &f : m_fills)
            f();
    m_filling = false;
}

// Null when there is no effect, when it belongs to no shape, or when the shape's owner is not a
// Document. apply then makes the change without an undo step.
Document *EffectInlay::document() const
{
    return m_effect && m_effect->shape() ? dynamic_cast<Document *>(m_effect->shape()->document()) : nullptr;
}

// The path for edits made in the panel. A change that throws is reported in a message box and
// onChanged is not called; otherwise onChanged follows once the undo step is closed, with or
// without a document.
void EffectInlay::apply(const std::function<void()> &change, bool merge)
{
    if (m_filling || !m_effect)
        return;
    Document *doc = document();
    if (doc) {
        // The request to merge has to come before beginUndo, as it concerns the step about to
        // start. Sliders ask for it so that a drag, which sends many values, does not leave an
        // undo step for each one.
        if (merge)
            doc->undoStack().mergeNext();
        doc->beginUndo();
    }
    try {
        change();
    } catch (const std::exception &e) {
        // The step is closed on failure too, so that beginUndo and endUndo stay paired and later
        // edits do not end up nested in this one.
        if (doc)
            doc->endUndo();
        QMessageBox::warning(this, tr("Effect"), QString::fromUtf8(e.what()));
        return;
    }
    if (doc)
        doc->endUndo();
    if (onChanged)
        onChanged();
}

// The tip doubles as the accessible name, so a screen reader announces buttons that show only an
// arrow or a letter.
QWidget *EffectInlay::decorate(QWidget *w, const char *name, const QString &tip)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTip(tip);
    w->setAccessibleName(tip);
    return w;
}

// Adds a caption, a slider and a value label. Position turns the effect's value into a slider
// position and set does the reverse; the two must agree, or filling the panel would put the handle
// somewhere other than where the user left it.
QSlider *EffectInlay::slider(const char *name, const QString &caption, const QString &tip, int minimum, int maximum,
                             std::function<int()> position, std::function<void(int)> set,
                             std::function<QString()> label)
{
    auto *title = new QLabel(caption, this);
    auto *value = new QLabel(this);
    value->setProperty("vellora_dynamic", true);
    value->setMinimumWidth(44);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *s = new QSlider(Qt::Horizontal, this);
    decorate(s, name, tip);
    s->setRange(minimum, maximum);
    // A page step is a twentieth of the range, but at least 1: from -1000 to 1000 it is 100, from
    // 0 to 255 it is 12.
    s->setPageStep(std::max(1, (maximum - minimum) / 20));
    title->setBuddy(s);
    row(m_body, title);
    row(m_body, s, value)->setStretch(0, 1);
    // The label is read back from the effect after the change, so it shows the value the effect
    // now holds rather than the raw position.
    connect(s, &QSlider::valueChanged, this, [this, s, set, value, label](int v) {
        apply([&] { set(v); }, true);
        if (!m_filling && m_effect)
            value->setText(label());
        (void)s;
    });
    // The label is set here as well, because the handler above skips it during filling and
    // setValue emits nothing when the position stays the same.
    m_fills.push_back([s, position, value, label] {
        s->setValue(position());
        value->setText(label());
    });
    return s;
}

// Adds a captioned number box. everyChange is passed on as the box's apply-on-edit setting. Its
// edits are not merged: each applied value makes an undo step of its own.
NumberBox *EffectInlay::number(const char *name, const QString &caption, const QString &tip, int decimals,
                               double step, bool everyChange, std::function<double()> shown,
                               std::function<void(double)> set)
{
    auto *box = new NumberBox(this);
    decorate(box, name, tip);
    box->setDecimals(decimals);
    box->setStep(step);
    box->setApplyOnEdit(everyChange);
    auto *title = new QLabel(caption, this);
    title->setBuddy(box);
    row(m_body, title, box)->setStretch(0, 1);
    // A box without a value changes nothing, whereas zero counts as a value and is applied.
    connect(box, &NumberBox::applied, this, [this, box, set] {
        if (const auto v = box->value())
            apply([&] { set(*v); });
    });
    m_fills.push_back([box, shown] { box->setValue(shown()); });
    return box;
}

// ---- Brightness / contrast, HSL, sepia -------------------------------------------------------------

void EffectInlay::buildBrightContr()
{
    // Captures only the panel, so copying it into the lambdas below copies no effect pointer that
    // could go stale.
    auto e = [this] { return as<BrightContrEffect>(m_effect); };
    // Sliders work in whole numbers, so the range of -1000 to 1000 gives fine steps and the inlay
    // functions convert between position and brightness. The label shows the effect's own value.
    slider("tbBrightness", tr("Brightness:"), tr("Brightness of the shape"), -1000, 1000,
           [e] { return inlay::brightnessPosition(e()->brightness()); },
           [e](int v) { e()->setBrightness(float(inlay::brightness(v))); },
           [e] { return format("%3.1f", e()->brightness()); });
    slider("tbContrast", tr("Contrast:"), tr("Contrast of the shape"), -1000, 1000,
           [e] { return inlay::contrastPosition(e()->contrast()); },
           [e](int v) { e()->setContrast(float(inlay::contrast(v))); },
           [e] { return format("%2.2f", e()->contrast()); });
}

// The three sliders share one conversion, unit and unitPosition, and differ only in the property
// they read and write.
void EffectInlay::buildHsl()
{
    auto e = [this] { return as<HSLAdjustEffect>(m_effect); };
    slider("tbHue", tr("Hue:"), tr("Shift of the hue"), -1000, 1000, [e] { return inlay::unitPosition(e()->hue()); },
           [e](int v) { e()->setHue(float(inlay::unit(v))); }, [e] { return format("%3.3f", e()->hue()); });
    slider("tbSaturation", tr("Saturation:"), tr("Change of the saturation"), -1000, 1000,
           [e] { return inlay::unitPosition(e()->saturation()); },
           [e](int v) { e()->setSaturation(float(inlay::unit(v))); },
           [e] { return format("%3.3f", e()->saturation()); });
    slider("tbLightness", tr("Lightness:"), tr("Change of the lightness"), -1000, 1000,
           [e] { return inlay::unitPosition(e()->lightness()); },
           [e](int v) { e()->setLightness(float(inlay::unit(v))); },
           [e] { return format("%3.3f", e()->lightness()); });
}

void EffectInlay::buildSepia()
{
    auto e = [this] { return as<SepiaEffect>(m_effect); };
    // The depth is used as the slider position without conversion, so position 128 sets a depth of
    // 128.
    slider("tbDepth", tr("Depth:"), tr("Depth of the sepia tone"), 0, 255, [e] { return int(e()->depth()); },
           [e](int v) { e()->setDepth(v); }, [e] { return QString::number(e()->depth()); });
}

// ---- Shadow ----------------------------------------------------------------------------------------

void EffectInlay::buildShadow()
{
    auto e = [this] { return as<ShadowEffect>(m_effect); };
    auto *color = new ColorPanel(QStringLiteral("clShadow"), tr("Shadow Color"), this);
    auto *colorTitle = new QLabel(tr("Shadow Color"), this);
    row(m_body, colorTitle);
    row(m_body, color);
    // Each chosen colour is an undo step of its own, as apply is called without merging.
    connect(color, &ColorPanel::colorChosen, this, [this, e](Color c) { apply([&] { e()->setColor(c); }); });
    m_fills.push_back([color, e] { color->setColor(e()->color()); });

    // The range starts at 1 and not 0, so the slider never passes position 0 to the blur
    // conversion.
    auto *blur = slider("tbBlur", tr("Blur radius [mm]"), tr("How far the shadow blurs"), 1, 1000,
                        [e] { return inlay::shadowBlurPosition(e()->blur()); },
                        [e](int v) { e()->setBlur(float(inlay::shadowBlur(v))); },
                        [e] { return format("%3.1f", e()->blur()); });
    // No effect is set while the panel is being built, so this only places the handle. The first
    // setEffect overwrites it with the effect's blur.
    blur->setValue(200);
    // The label shows the stored fraction as a percentage: an intensity of 0.7 reads 70.0%.
    auto *intensity = slider("tbIntensity", tr("Intensity (%)"), tr("How dark the shadow is"), 0, 1000,
                             [e] { return inlay::shadowIntensityPosition(e()->intensity()); },
                             [e](int v) { e()->setIntensity(float(inlay::shadowIntensity(v))); },
                             [e] { return format("%3.1f%%", e()->intensity() * 100.0); });
    intensity->setValue(700);

    // The direction pad beside the depth box.
    auto *padBox = new QWidget(this);
    padBox->setObjectName(QStringLiteral("pnlDirection"));
    auto *grid = new QGridLayout(padBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    // The arrows, names and tips share one index, row by row from the top left, and it is also
    // converted to and from ShadowDirection. Reordering one table means reordering them all, and
    // the enumeration with them.
    static const char *const arrows[] = {"↖", "↑", "↗", "←", "•", "→", "↙", "↓", "↘"};
    static const char *const names[] = {"sbUpLeft", "sbUp",     "sbUpRight", "sbLeft",     "sbCenter",
                                        "sbRight",  "sbDownLeft", "sbDown",  "sbDownRight"};
    const QString tips[] = {tr("Shadow up and to the left"),   tr("Shadow up"),   tr("Shadow up and to the right"),
                            tr("Shadow to the left"),          tr("Shadow under the shape"),
                            tr("Shadow to the right"),         tr("Shadow down and to the left"),
                            tr("Shadow down"),                 tr("Shadow down and to the right")};
    for (int i = 0; i < 9; ++i) {
        auto *b = new QToolButton(padBox);
        decorate(b, names[i], tips[i]);
        b->setText(QString::fromUtf8(arrows[i]));
        b->setCheckable(true);
        b->setFixedSize(24, 24);
        // Three to a row: button 5, the right arrow, goes to row 1, column 2.
        grid->addWidget(b, i / 3, i % 3);
        // Uses clicked, which setChecked does not emit, so marking a button in code does not apply
        // a direction.
        connect(b, &QToolButton::clicked, this, [this, i] { pressDirection(i); });
        m_pad.push_back(b);
    }
    // Built by hand and not through number, because a new depth has to be combined with the
    // pressed direction before it can be written to the effect.
    m_depth = new NumberBox(this);
    decorate(m_depth, "seDepth", tr("Distance of the shadow in tenths of a millimetre (0 to 50)"));
    m_depth->setDecimals(0);
    m_depth->setStep(1);
    auto *depthTitle = new QLabel(tr("Depth"), this);
    depthTitle->setBuddy(m_depth);
    auto *depthColumn = new QVBoxLayout;
    depthColumn->addWidget(depthTitle);
    depthColumn->addWidget(m_depth);
    depthColumn->addStretch(1);
    auto *padRow = new QHBoxLayout;
    padRow->addWidget(padBox);
    padRow->addLayout(depthColumn, 1);
    m_body->addLayout(padRow);
    connect(m_depth, &NumberBox::applied, this, [this] { applyDepth(); });
    // The effect stores only the two offsets. shadowPad works out a direction and a depth from
    // them, and applyDepth goes the opposite way with shadowOffset.
    m_fills.push_back([this, e] {
        const ShadowPad pad = shadowPad(e()->deltaX(), e()->deltaY());
        for (int i = 0; i < 9; ++i)
            m_pad[std::size_t(i)]->setChecked(i == int(pad.direction));
        m_depth->setValue(pad.depth);
    });
}

// Falls back to the centre when no button is pressed, as in a panel that has not been filled yet.
int EffectInlay::pressedDirection() const
{
    for (std::size_t i = 0; i < m_pad.size(); ++i)
        if (m_pad[i]->isChecked())
            return int(i);
    return int(ShadowDirection::Centre);
}

// Indexes outside 0 to 8 are ignored. The buttons are not in an exclusive group, so this loop
// keeps exactly one pressed, and clicking the pressed one again leaves it pressed.
void EffectInlay::pressDirection(int direction)
{
    if (m_pad.empty() || direction < 0 || direction > 8)
        return;
    for (int i = 0; i < 9; ++i)
        m_pad[std::size_t(i)]->setChecked(i == direction);
    applyDepth();
}

// Writes direction and depth together, whichever of the two has changed. It does nothing before
// the pad is built or when the effect is not a shadow.
void EffectInlay::applyDepth()
{
    auto *shadow = as<ShadowEffect>(m_effect);
    if (!shadow || m_pad.empty())
        return;
    // Rounded and then held between 0 and 50: 7.6 becomes 8, 63 becomes 50, and an empty box
    // counts as 0. The result is put back in the box, so it shows what is applied.
    const int depth = int(std::clamp(std::lround(m_depth->value().value_or(0)), 0L, 50L));
    m_depth->setValue(depth);
    const ShadowOffset offset = shadowOffset(ShadowDirection(pressedDirection()), depth);
    // Both offsets change inside one apply, so a single undo restores the shadow's old place.
    apply([&] {
        shadow->setDeltaX(offset.deltaX);
        shadow->setDeltaY(offset.deltaY);
    });
}

// ---- Frame -----------------------------------------------------------------------------------------

void EffectInlay::buildFrame()
{
    // The frame line and the fill inside it each have a colour panel. Only the fill has an opacity
    // slider, which uses the effect's alpha of 0 to 255 directly.
    auto e = [this] { return as<FrameEffect>(m_effect); };
    auto *frameColor = new ColorPanel(QStringLiteral("clFrame"), tr("Frame colour"), this);
    row(m_body, new QLabel(tr("Color:"), this));
    row(m_body, frameColor);
    connect(frameColor, &ColorPanel::colorChosen, this,
            [this, e](Color c) { apply([&] { e()->setFrameColor(c); }); });
    m_fills.push_back([frameColor, e] { frameColor->setColor(e()->frameColor()); });
    // One decimal in steps of 0.1, applied while editing, so the frame follows as the number
    // changes.
    number("seWidth", tr("Width:"), tr("Width of the frame line in millimetres"), 1, 0.1, true,
           [e] { return double(e()->frameWidth()); }, [e](double v) { e()->setFrameWidth(float(v)); });
    number("seSpacing", tr("Spacing:"), tr("Space between the shape and its frame in millimetres"), 1, 0.1, true,
           [e] { return double(e()->frameSpacing()); }, [e](double v) { e()->setFrameSpacing(float(v)); });
    number("seRadius", tr("Radius:"), tr("Radius of the frame's corners in millimetres"), 1, 0.1, true,
           [e] { return double(e()->frameRadius()); }, [e](double v) { e()->setFrameRadius(float(v)); });
    auto *fillColor = new ColorPanel(QStringLiteral("clFill"), tr("Fill colour inside the frame"), this);
    row(m_body, new QLabel(tr("Color:"), this));
    row(m_body, fillColor);
    connect(fillColor, &ColorPanel::colorChosen, this, [this, e](Color c) { apply([&] { e()->setFillColor(c); }); });
    m_fills.push_back([fillColor, e] { fillColor->setColor(e()->fillColor()); });
    slider("tbFillAlpha", tr("Fill opacity:"), tr("Opacity of the fill inside the frame"), 0, 255,
           [e] { return int(e()->fillAlpha()); }, [e](int v) { e()->setFillAlpha(v); },
           [e] { return QString::number(e()->fillAlpha()); });
}

// ---- Gradient and texture --------------------------------------------------------------------------

void EffectInlay::buildGradient()
{
    auto e = [this] { return as<GradientEffect>(m_effect); };
    auto *replaceRow = new QHBoxLayout;
    replaceRow->addWidget(new QLabel(tr("Replace:"), this));
    static const char *const replaceNames[] = {"sbR", "sbG", "sbB", "sbAlpha"};
    const QString replaceCaptions[] = {tr("R"), tr("G"), tr("B"), tr("Alpha")};
    const QString replaceTips[] = {tr("Replace by the red channel"), tr("Replace by the green channel"),
                                   tr("Replace by the blue channel"), tr("Replace by the alpha channel")};
    // The group allows one checked button at a time, and the ids 0 to 3 given below are the values
    // stored as the effect's replace setting.
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        decorate(b, replaceNames[i], replaceTips[i]);
        b->setText(replaceCaptions[i]);
        b->setCheckable(true);
        group->addButton(b, i);
        replaceRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, e, i] { apply([&] { e()->setReplace(std::uint8_t(i)); }); });
    }
    replaceRow->addStretch(1);
    m_body->addLayout(replaceRow);
    // When the stored value matches none of the four ids, no button may stay checked, or the panel
    // would show the channel of the effect displayed before.
    m_fills.push_back([group, e] {
        if (auto *b = group->button(e()->replace()))
            b->setChecked(true);
        else if (group->checkedButton()) {
            // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted
            // for that moment and then restored.
            group->setExclusive(false);
            group->checkedButton()->setChecked(false);
            group->setExclusive(true);
        }
    });

    auto *methods = new QButtonGroup(this);
    auto *two = new QPushButton(tr(" 2 colors:"), this);
    decorate(two, "sbTwoColors", tr("A gradient between two colours"));
    auto *preset = new QPushButton(tr("Preset palette"), this);
    decorate(preset, "sbPreset", tr("A gradient from a preset palette"));
    for (auto *b : {two, preset})
        b->setCheckable(true);
    // The ids are the effect's palette method: 0 for two colours, 1 for a preset palette.
    methods->addButton(two, 0);
    methods->addButton(preset, 1);
    row(m_body, two, preset);
    // idClicked answers the user's clicks only; checking a button while filling does not emit it.
    connect(methods, &QButtonGroup::idClicked, this,
            [this, e](int id) { apply([&] { e()->setPaletteMethod(std::uint8_t(id)); }); });
    m_fills.push_back([methods, e] {
        if (auto *b = methods->button(e()->paletteMethod()))
            b->setChecked(true);
    });

    // Builds the same pair of controls twice, a colour panel and an opacity slider. The slider and
    // the panel edit different bytes of one 32-bit colour, so each has to preserve the other's
    // part.
    for (int which = 0; which < 2; ++which) {
        auto *color = new ColorPanel(which == 0 ? QStringLiteral("clColor1") : QStringLiteral("clColor2"),
                                     which == 0 ? tr("First gradient colour") : tr("Second gradient colour"), this);
        row(m_body, color);
        // The index is captured by value, so each pair of lambdas keeps its own colour after the
        // loop has moved on.
        auto get = [e, which] { return which == 0 ? e()->color1() : e()->color2(); };
        auto set = [e, which](Color32 c) { which == 0 ? e()->setColor1(c) : e()->setColor2(c); };
        connect(color, &ColorPanel::colorChosen, this, [this, get, set](Color c) {
            // The colour's own alpha byte stays.
            apply([&] { set(colorToColor32(c, std::uint8_t(get() >> 24))); });
        });
        m_fills.push_back([color, get] { color->setColor(color32ToColor(get())); });
        // Alpha is the top byte. With 0x80FF0000 and the slider at 255, the mask keeps 0x00FF0000
        // and the result is 0xFFFF0000.
        slider(which == 0 ? "tbAlpha1" : "tbAlpha2", which == 0 ? tr("Opacity of the first colour:")
                                                                : tr("Opacity of the second colour:"),
               tr("Opacity of the gradient colour"), 0, 255, [get] { return int(get() >> 24); },
               [get, set](int v) { set((get() & 0x00FFFFFFu) | (Color32(v) << 24)); },
               [get] { return QString::number(get() >> 24); });
    }

    auto *presets = new QComboBox(this);
    decorate(presets, "cbbPreset", tr("Preset palette of the gradient"));
    // The items are added before the signal is connected, because a combo box selects its first
    // item by itself and would report that as a choice. The same order is kept for the two boxes
    // below.
    for (std::string_view n : gradientPresetNames())
        presets->addItem(QString::fromLatin1(n.data(), qsizetype(n.size())));
    row(m_body, presets);
    // The index is -1 when nothing is selected, and that must not reach the effect. An item's
    // place in the list is the preset number, so the list must not be sorted or filtered.
    connect(presets, &QComboBox::currentIndexChanged, this, [this, e](int i) {
        if (i >= 0)
            apply([&] { e()->setPreset(i); });
    });
    m_fills.push_back([presets, e] { presets->setCurrentIndex(e()->preset()); });

    auto *direction = new QComboBox(this);
    decorate(direction, "cbbDirection", tr("Direction of the gradient"));
    // A string_view need not end in a zero, which tr requires, so the name is copied into a
    // QByteArray first. That copy lives until the statement ends.
    for (std::string_view n : gradientDirectionNames())
        direction->addItem(tr(QByteArray(n.data(), qsizetype(n.size())).constData()));
    auto *directionTitle = new QLabel(tr("Direction:"), this);
    directionTitle->setBuddy(direction);
    row(m_body, directionTitle, direction)->setStretch(1, 1);
    connect(direction, &QComboBox::currentIndexChanged, this, [this, e](int i) {
        if (i >= 0)
            apply([&] { e()->setDirection(i); });
    });
    m_fills.push_back([direction, e] { direction->setCurrentIndex(e()->direction()); });

    auto *fill = new QComboBox(this);
    decorate(fill, "cbbFillMethod", tr("Order of the gradient colours"));
    for (std::string_view n : gradientFillMethodNames())
        fill->addItem(QString::fromLatin1(n.data(), qsizetype(n.size())));
    auto *fillTitle = new QLabel(tr("Fill method:"), this);
    fillTitle->setBuddy(fill);
    row(m_body, fillTitle, fill)->setStretch(1, 1);
    connect(fill, &QComboBox::currentIndexChanged, this, [this, e](int i) {
        if (i >= 0)
            apply([&] { e()->setFillMethod(i); });
    });
    m_fills.push_back([fill, e] { fill->setCurrentIndex(e()->fillMethod()); });
}

void EffectInlay::buildTexture()
{
    auto e = [this] { return as<TextureEffect>(m_effect); };
    auto *replaceRow = new QHBoxLayout;
    replaceRow->addWidget(new QLabel(tr("Replace:"), this));
    static const char *const replaceNames[] = {"sbR", "sbG", "sbB", "sbAlpha"};
    const QString replaceCaptions[] = {tr("R"), tr("G"), tr("B"), tr("Alpha")};
    const QString replaceTips[] = {tr("Replace by the red channel"), tr("Replace by the green channel"),
                                   tr("Replace by the blue channel"), tr("Replace by the alpha channel")};
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        decorate(b, replaceNames[i], replaceTips[i]);
        b->setText(replaceCaptions[i]);
        b->setCheckable(true);
        group->addButton(b, i);
        replaceRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, e, i] { apply([&] { e()->setReplace(std::uint8_t(i)); }); });
    }
    replaceRow->addStretch(1);
    m_body->addLayout(replaceRow);
    m_fills.push_back([group, e] {
        if (auto *b = group->button(e()->replace()))
            b->setChecked(true);
    });

    auto *load = new QPushButton(tr("Load texture :"), this);
    decorate(load, "sbLoadTexture", tr("Choose one of the shipped textures"));
    auto *other = new QPushButton(tr("Other location"), this);
    decorate(other, "sbOtherLocation", tr("Load a texture picture from any folder"));
    row(m_body, load, other);
    // The panel does not choose files itself. Its owner supplies the callbacks, and a button whose
    // callback is not set does nothing. An empty answer, as after a cancelled dialog, is dropped
    // in loadTexture.
    connect(load, &QPushButton::clicked, this, [this] {
        if (chooseTexture)
            loadTexture(chooseTexture());
    });
    connect(other, &QPushButton::clicked, this, [this] {
        if (choosePicture)
            loadTexture(choosePicture());
    });

    auto *tiled = new QCheckBox(tr("Tiled"), this);
    decorate(tiled, "chbTiled", tr("Repeat the texture at its resolution instead of stretching it"));
    row(m_body, tiled);
    // toggled also fires when filling changes the box. apply then does nothing, but the tiling
    // rows still have to follow, which is why the loop stands outside it.
    connect(tiled, &QCheckBox::toggled, this, [this, e](bool on) {
        apply([&] { e()->setTiled(on); });
        for (QWidget *w : m_tiling)
            w->setVisible(on);
    });
    // The rows are shown or hidden here too, since toggled stays silent when the box already has
    // the right state, as on the first fill with an untiled texture.
    m_fills.push_back([this, tiled, e] {
        tiled->setChecked(e()->isTiled());
        for (QWidget *w : m_tiling)
            w->setVisible(e()->isTiled());
    });
    // Remembers where the tiling rows begin. The loop at the end collects the widgets of all rows
    // from here on into m_tiling, so a row that should stay visible without tiling must be added
    // before this point.
    const int first = m_body->count();
    number("seOffsetX", tr("Offset X"), tr("Horizontal shift of the texture"), 1, 1, true,
           [e] { return double(e()->offsetX()); }, [e](double v) { e()->setOffsetX(float(v)); });
    number("seOffsetY", tr("Offset Y"), tr("Vertical shift of the texture"), 1, 1, true,
           [e] { return double(e()->offsetY()); }, [e](double v) { e()->setOffsetY(float(v)); });
    // Not applied on every edit, so a half-typed resolution is not used. Zero and negative numbers
    // are kept from the conversion and leave the resolution as it is.
    number("seTextureDpi", tr("Texture DPI"), tr("Resolution the texture tiles are laid at"), 0, 1, false,
           [e] { return double(inlay::textureDpi(e()->renderDpm())); },
           [e](double v) {
               if (v > 0)
                   e()->setRenderDpm(float(inlay::renderDpm(v)));
           });
    // The rows just added hold the tiling boxes and their captions.
    for (int i = first; i < m_body->count(); ++i)
        if (auto *l = m_body->itemAt(i)->layout())
            for (int j = 0; j < l->count(); ++j)
                if (QWidget *w = l->itemAt(j)->widget())
                    m_tiling.push_back(w);
}

// Swaps the whole effect instead of loading into the existing one. The picture is loaded into a
// copy first, so a file that cannot be read ends in a message with the shape untouched.
void EffectInlay::loadTexture(const QString &file)
{
    auto *texture = as<TextureEffect>(m_effect);
    if (!texture || file.isEmpty() || !QFileInfo(file).isFile())
        return; // a chosen file that does not exist changes nothing
    EffectShape *shape = texture->shape();
    // The texture with its new picture takes the old one's place, so undo brings the old
    // picture back in the same step.
    auto replacement = std::make_unique<TextureEffect>();
    // The copy takes over the old effect's settings, and its enabled state is set explicitly, so
    // that only the picture differs.
    replacement->assign(*texture);
    replacement->setEnabled(texture->isEnabled());
    try {
        replacement->texture().loadFromFile(file.toStdString());
    } catch (const std::exception &error) {
        QMessageBox::warning(this, tr("Effect"), QString::fromUtf8(error.what()));
        return;
    }
    if (!shape)
        return;
    // Looked up before the deletion. With the texture at index 1 of three effects, two remain
    // after it and inserting at 1 restores the order.
    const int index = shape->indexOfEffect(texture);
    // Taken now because the unique_ptr is empty once it has been moved into the shape.
    TextureEffect *now = replacement.get();
    apply([&] {
        shape->deleteEffect(index);
        shape->insertEffect(index, std::move(replacement));
    });
    // Moves the panel from the effect that was taken out to the one now in the shape, and refills
    // the controls from it.
    setEffect(now);
}

} // namespace vellora

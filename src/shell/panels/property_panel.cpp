/*
 * Builds the property panel for one kind of shape and carries values both ways between its
 * controls and the listed shapes. The helpers that make controls connect the user's input to
 * apply() and add a function to m_fills that reads the value back. bindDocument() takes the shape
 * list from the document and runs these functions in the order they were added, so a later one can
 * correct what an earlier one showed. apply() makes a change, refills the panel and then calls
 * onApplied. The flags m_filling and m_applying keep a refill from being taken for user input and
 * a change from starting another.
 */
#include "shell/panels/property_panel.h"

#include "effects/mask_effect.h"
#include "model/document.h"
#include "model/resources/bitmap_resource.h"
#include "model/shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/polygon_shape_kinds.h"
#include "shell/panels/color_panel.h"
#include "shell/panels/crop_dialog.h"
#include "shell/panels/number_box.h"
#include "shell/panels/panel_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vellora {

PropertyPanel::PropertyPanel(PanelKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // The length is passed along with the characters, so the name does not have to end in a zero
    // byte.
    setObjectName(QString::fromLatin1(panelObjectName(kind).data(), qsizetype(panelObjectName(kind).size())));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lbTitle"));
    m_title->setProperty("vellora_dynamic", true);
    m_title->setFixedHeight(25);
    m_title->setAutoFillBackground(true);
    m_title->setForegroundRole(QPalette::ButtonText);
    m_title->setBackgroundRole(QPalette::Dark);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    m_title->setFont(bold);
    m_title->setContentsMargins(4, 0, 4, 0);
    m_title->setAccessibleName(tr("Panel title"));
    outer->addWidget(m_title);
    auto *inner = new QWidget(this);
    m_body = new QVBoxLayout(inner);
    m_body->setContentsMargins(4, 0, 4, 4);
    outer->addWidget(inner);

    // Goes first, which puts the shared controls at the top and their fill functions at the front
    // of m_fills. A panel of kind Shape has nothing beyond them.
    buildCommon();
    switch (kind) {
    case PanelKind::Polygon:
        buildPolygon(true);
        break;
    case PanelKind::Star:
        buildStar();
        break;
    case PanelKind::RoundRect:
        buildRoundRect();
        break;
    case PanelKind::Line:
        buildLine();
        break;
    case PanelKind::Bitmap:
        buildBitmap();
        break;
    case PanelKind::Metafile:
        buildMetafile();
        break;
    case PanelKind::Text:
        buildTextControls(true, true);
        buildTextBox(false, false);
        break;
    case PanelKind::Memo:
        buildTextControls(false, false);
        buildTextBox(true, true);
        break;
    case PanelKind::PolygonText:
    case PanelKind::CurvedText:
    case PanelKind::WavyText:
        buildTextControls(true, true);
        buildTextBox(false, true);
        if (kind == PanelKind::CurvedText)
            buildCurved();
        if (kind == PanelKind::WavyText)
            buildWavy();
        break;
    case PanelKind::Code:
        buildCode();
        break;
    case PanelKind::Shape:
        break;
    }
    outer->addStretch(1);
}

PropertyPanel::~PropertyPanel() = default;

// Gives null for an index outside the list. bindDocument() rebuilds the list, so the same index
// may mean another shape after a refill.
Shape *PropertyPanel::shape(int index) const
{
    return index >= 0 && index < shapeCount() ? m_shapes[std::size_t(index)] : nullptr;
}

// ---- Building ---------------------------------------------------------------------------------------

QWidget *PropertyPanel::decorate(QWidget *w, const char *name, const QString &tip)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTip(tip);
    // The hint doubles as the accessible name, so assistive tools announce the text that the mouse
    // pointer brings up.
    w->setAccessibleName(tip);
    return w;
}

QLabel *PropertyPanel::label(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, this);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// No value empties the box. A box without the keyboard focus takes the new value in its standard
// form.
void PropertyPanel::showNumber(NumberBox *box, std::optional<double> value)
{
    if (!value) {
        box->clearValue();
        return;
    }
    // A box applied on every edit keeps what the user is typing while it means the same value.
    if (box->hasFocus()) {
        const std::optional<double> typed = box->value();
        // The limit is half a unit of the last decimal. With one decimal that is 0.05, so a typed
        // "2.50" stays as it is while the shape holds 2.5, and the cursor is not disturbed by the
        // refill that follows each edit.
        if (typed && std::abs(*typed - *value) < 0.5 * std::pow(10.0, -box->decimals()))
            return;
    }
    box->setValue(*value);
}

// `shown` turns the stored value into the displayed one and `entered` does the reverse; a null
// function leaves the number as it is. The lambdas keep `property` as a view, so its characters
// must outlive the panel, as string literals do.
NumberBox *PropertyPanel::numberBox(const char *name, const QString &tip, ShapeFilter filter, std::string_view property,
                                    int decimals, double step, bool everyChange, std::function<double(double)> shown,
                                    std::function<std::optional<double>(double)> entered)
{
    auto *box = new NumberBox(this);
    decorate(box, name, tip);
    box->setDecimals(decimals);
    box->setStep(step);
    box->setApplyOnEdit(everyChange);
    box->setMinimumWidth(70);
    connect(box, &NumberBox::applied, this, [this, box, filter, property, entered] {
        apply([&] {
            // Text that is no number changes nothing, and neither does an entry that `entered`
            // refuses by returning no value. The refill in apply() still runs and brings the
            // shape's own value back into the box.
            const std::optional<double> typed = box->value();
            if (!typed)
                return;
            const std::optional<double> value = entered ? entered(*typed) : typed;
            // onPropertyApplied is called only when applyNumber() returns more than 0.
            if (value && applyNumber(doc(), m_shapes, filter, property, *value) > 0 && onPropertyApplied)
                onPropertyApplied(m_shapes, property);
        });
    });
    m_fills.push_back([this, box, filter, property, shown] {
        // The box shows the first shape that the filter accepts. Boxes that should go blank for
        // differing shapes get a further fill function later.
        const Shape *first = firstServed(m_shapes, filter);
        const std::optional<double> v = first ? propertyNumber(*first, property) : std::nullopt;
        showNumber(box, v ? std::optional<double>(shown ? shown(*v) : *v) : std::nullopt);
    });
    return box;
}

QCheckBox *PropertyPanel::checkBox(const char *name, const QString &caption, const QString &tip, ShapeFilter filter,
                                   std::string_view property)
{
    auto *box = new QCheckBox(caption, this);
    decorate(box, name, tip);
    // setChecked() in the fill function emits toggled as well when the state changes. apply()
    // ignores that because m_filling is set, so showing a shape does not write to it.
    connect(box, &QCheckBox::toggled, this, [this, filter, property](bool on) {
        apply([&] {
            if (applyNumber(doc(), m_shapes, filter, property, on ? 1 : 0) > 0 && onPropertyApplied)
                onPropertyApplied(m_shapes, property);
        });
    });
    m_fills.push_back([this, box, filter, property] {
        const Shape *first = firstServed(m_shapes, filter);
        // A missing shape or property counts as 0 and leaves the box unchecked.
        box->setChecked(first && propertyNumber(*first, property).value_or(0) != 0);
    });
    return box;
}

ColorPanel *PropertyPanel::colorPanel(const char *name, const QString &tip, ShapeFilter filter,
                                      std::string_view property)
{
    auto *panel = new ColorPanel(QString::fromLatin1(name), tip, this);
    connect(panel, &ColorPanel::colorChosen, this, [this, filter, property](Color c) {
        apply([&] {
            // The colour travels as a double like the other properties; a double holds 32-bit
            // whole numbers exactly, so no bit is lost.
            if (applyNumber(doc(), m_shapes, filter, property, double(colorValue(c))) > 0 && onPropertyApplied)
                onPropertyApplied(m_shapes, property);
        });
    });
    m_fills.push_back([this, panel, filter, property] {
        const Shape *first = firstServed(m_shapes, filter);
        if (const auto v = first ? propertyNumber(*first, property) : std::nullopt)
            panel->setColor(colorFromValue(std::uint32_t(std::int64_t(*v))));
        else
            panel->clearColor();
    });
    return panel;
}

// Unlike the other controls, the slider applies while it is being dragged, once for each new
// value, and passes ApplyMode::Slider to applyNumber(). The optional label follows the handle.
QSlider *PropertyPanel::slider(const char *name, const QString &tip, ShapeFilter filter, std::string_view property,
                               int minimum, int maximum, QLabel *valueLabel)
{
    auto *s = new QSlider(Qt::Horizontal, this);
    decorate(s, name, tip);
    s->setRange(minimum, maximum);
    connect(s, &QSlider::valueChanged, this, [this, filter, property, valueLabel](int v) {
        // A refill sets the slider too. It must neither change the shapes nor write a number into
        // the label, whose text the fill function chooses.
        if (m_filling)
            return;
        if (valueLabel)
            valueLabel->setText(QString::number(v));
        apply([&] {
            if (applyNumber(doc(), m_shapes, filter, property, v, ApplyMode::Slider) > 0 && onPropertyApplied)
                onPropertyApplied(m_shapes, property);
        });
    });
    m_fills.push_back([this, s, filter, property, valueLabel] {
        const Shape *first = firstServed(m_shapes, filter);
        const int v = first ? int(std::lround(propertyNumber(*first, property).value_or(0))) : 0;
        s->setValue(v);
        // The handle can stand at just one place and takes the first shape's value; the label says
        // so when the listed shapes do not agree.
        if (valueLabel)
            valueLabel->setText(sameNumber(m_shapes, filter, property) ? QString::number(v) : tr("Various"));
    });
    return s;
}

// Fill functions are added here in an order that matters: first the one that sets decimals and
// steps, then those of the boxes, last the one that blanks differing values. setValue() formats
// with the decimals in force at that moment, so a box filled before the first function would show
// the old unit's precision.
void PropertyPanel::buildCommon()
{
    auto *alphaCaption = label(tr("Master Alpha"));
    m_alphaLabel = label(QString());
    decorate(m_alphaLabel, "lbMasterAlpha", tr("Master alpha of the shape: 0 is invisible, 255 is opaque"));
    m_alphaLabel->setProperty("vellora_dynamic", true);
    row(m_body, alphaCaption, m_alphaLabel);
    auto *alpha = slider("tbMasterAlpha", tr("Master alpha of the shape: 0 is invisible, 255 is opaque"),
                         serves::anyShape, "MasterAlpha", 0, 255, m_alphaLabel);
    alphaCaption->setBuddy(alpha);
    m_body->addWidget(alpha);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("bvPosition"));
    divider->setFrameShape(QFrame::HLine);
    m_body->addWidget(divider);
    m_positionGroup.push_back(divider);
    // The spin buttons step by the grid while snapping, and the boxes show the display unit
    // (set before the boxes are filled).
    m_fills.push_back([this] {
        const float s = m_doc ? panelSpinStep(*m_doc) : 1.0f;
        const UnitInfo &u = unitInfo(m_unit);
        for (QWidget *w : m_positionGroup)
            if (auto *box = qobject_cast<NumberBox *>(w)) {
                const bool angle = box->objectName() == QLatin1String("edAngle");
                box->setDecimals(angle ? 1 : u.decimals);
                // The grid step is converted to the display unit: with a factor of 10, a step of 5
                // becomes 0.5 in the box. The angle box takes the step unconverted and keeps one
                // decimal, whatever the unit.
                box->setStep(angle ? s : s / u.factor);
            }
        // The group holds the divider and the labels as well as the boxes, so the whole position
        // block disappears when the first listed shape has this display name.
        const bool background = !m_shapes.empty() && m_shapes.front()->displayName() == "tlo";
        for (QWidget *w : m_positionGroup)
            w->setVisible(!background);
    });
    auto *grid = new QGridLayout;
    m_body->addLayout(grid);
    struct Pos {
        const char *name;
        const char *property;
        QString caption, tip;
    };
    const Pos places[] = {
        {"edLeft", "DocLeft", tr("Left"), tr("Distance of the shape from the left edge of the card")},
        {"edTop", "DocTop", tr("Top"), tr("Distance of the shape from the top edge of the card")},
        {"edWidth", "DocWidth", tr("Width"), tr("Width of the shape")},
        {"edHeight", "DocHeight", tr("Height"), tr("Height of the shape")},
    };
    int n = 0;
    for (const Pos &p : places) {
        // Both conversions read m_unit when they run, so a change of unit needs a refill but no
        // new boxes. An entry that entryToMillimetres() rejects is not applied.
        auto *box = numberBox(
            p.name, p.tip, serves::anyShape, p.property, 1, 1, false, [this](double mm) { return toUnit(mm, m_unit); },
            [this](double v) -> std::optional<double> {
                const UnitInfo &u = unitInfo(m_unit);
                const auto mm = entryToMillimetres(v, u.factor, u.decimals);
                return mm ? std::optional<double>(*mm) : std::nullopt;
            });
        auto *l = label(p.caption, box);
        // Two columns, each caption above its box. The fourth entry, n = 3, puts its label in row
        // 2 and its box in row 3 of column 1, so rows 4 and 5 are free for the angle.
        grid->addWidget(l, (n / 2) * 2, n % 2);
        grid->addWidget(box, (n / 2) * 2 + 1, n % 2);
        m_positionGroup.push_back(l);
        m_positionGroup.push_back(box);
        ++n;
    }
    auto *angle = numberBox("edAngle", tr("Rotation angle of the shape in degrees"), serves::anyShape, "DocAngle", 1, 1,
                            false, nullptr, [](double v) -> std::optional<double> {
                                const auto a = entryToAngle(v);
                                return a ? std::optional<double>(*a) : std::nullopt;
                            });
    auto *angleLabel = label(tr("Rotation Angle"), angle);
    grid->addWidget(angleLabel, 4, 0);
    grid->addWidget(angle, 5, 0);
    // Blanked when the listed shapes differ.
    m_fills.push_back([this, angle] {
        for (QWidget *w : m_positionGroup)
            if (auto *box = qobject_cast<NumberBox *>(w)) {
                // Cuts off the leading "ed" and puts "Doc" in front: "edLeft" leads to the
                // property "DocLeft". A position box therefore needs an object name that matches
                // its property.
                const std::string name = box->objectName().mid(2).toStdString();
                if (!sameNumber(m_shapes, serves::anyShape, "Doc" + name))
                    box->clearValue();
            }
        if (!sameNumber(m_shapes, serves::anyShape, "DocAngle"))
            angle->clearValue();
    });
    m_positionGroup.push_back(angleLabel);
    m_positionGroup.push_back(angle);
}

// `preserveAspect` leaves out the last check box for the star and line panels. The star panel sets
// that property itself while filling.
void PropertyPanel::buildPolygon(bool preserveAspect)
{
    m_body->addWidget(checkBox("chbOutline", tr("Polygon Outline"), tr("Draw the outline of the shape"),
                               serves::polygon, "UseOutline"));
    // Applied with each edit of the text. A negative width is refused, while 0 is accepted.
    auto *width = numberBox(
        "edOutlineWidth", tr("Width of the outline in millimetres"), serves::polygon, "OutlineWidth", 1, 0.1, true,
        nullptr, [](double v) -> std::optional<double> { return v >= 0 ? std::optional<double>(v) : std::nullopt; });
    row(m_body, label(tr("Width:"), width), width);
    m_body->addWidget(colorPanel("cpOutline", tr("Colour of the outline"), serves::polygon, "OutlineColor"));
    m_body->addWidget(
        checkBox("chbFill", tr("Polygon Fill"), tr("Fill the inside of the shape"), serves::polygon, "UseFill"));
    m_body->addWidget(colorPanel("cpFill", tr("Colour of the fill"), serves::polygon, "FillColor"));
    auto *caption = label(tr("Fill Alpha"));
    auto *value = label(QString());
    decorate(value, "lbFillAlpha", tr("Opacity of the fill: 0 is clear, 255 is solid"));
    value->setProperty("vellora_dynamic", true);
    row(m_body, caption, value);
    auto *s = slider("tbFillAlpha", tr("Opacity of the fill: 0 is clear, 255 is solid"), serves::polygon, "FillAlpha",
                     0, 255, value);
    caption->setBuddy(s);
    m_body->addWidget(s);
    if (preserveAspect)
        m_body->addWidget(checkBox("chbAspect", tr("Preserve aspect ratio"),
                                   tr("Keep the shape's proportions when it is resized"), serves::polygon,
                                   "PreserveAspect"));
}

void PropertyPanel::buildStar()
{
    buildPolygon(false);
    // An entry passes through the clamping function instead of being refused, and the refill then
    // shows the number the star really took.
    auto *sides = numberBox("edSides", tr("Number of points of the star, 4 to 20"), serves::star, "StarRamiona", 0, 1,
                            false, nullptr, [](double v) { return std::optional<double>(clampStarSides(v)); });
    row(m_body, label(tr("Sides"), sides), sides);
    auto *indent =
        numberBox("edIndent", tr("How deep the sides are cut in, 1 to 99 percent"), serves::star, "StarInner", 0, 1,
                  false, nullptr, [](double v) { return std::optional<double>(clampStarIndent(v)); });
    row(m_body, label(tr("Indent Sides By (%)"), indent), indent);
    // A star always keeps its proportions in the editor.
    m_fills.push_back([this] {
        if (!m_shapes.empty() && serves::star(*m_shapes.front())) {
            // Showing the panel is no user action: it leaves no undo step.
            m_doc->undoStack().suspend();
            m_shapes.front()->setPreserveAspect(true);
            m_doc->undoStack().resume();
        }
    });
}

void PropertyPanel::buildRoundRect()
{
    buildPolygon(true);
    // Zero is a valid corner size; a negative entry is dropped without a change. Both boxes apply
    // while the user types.
    const auto positive = [](double v) { return v >= 0 ? std::optional<double>(v) : std::nullopt; };
    auto *w = numberBox("edCornerWidth", tr("Width of the rounded corners"), serves::roundRect, "CornerWidth", 1, 1,
                        true, nullptr, positive);
    row(m_body, label(tr("Corner Width"), w), w);
    auto *h = numberBox("edCornerHeight", tr("Height of the rounded corners"), serves::roundRect, "CornerHeight", 1, 1,
                        true, nullptr, positive);
    row(m_body, label(tr("Corner Height"), h), h);
}

void PropertyPanel::buildLine()
{
    buildPolygon(false);
    // Unlike the outline width, the line width must be greater than 0, so typing "0" on the way to
    // "0.5" leaves the shape as it was.
    auto *width = numberBox("edLineWidth", tr("Width of the line in millimetres"), serves::line, "LineWidth", 1, 0.1,
                            true, nullptr, [](double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; });
    row(m_body, label(tr("Line width [mm]:"), width), width);
    m_fills.push_back([this, width] {
        // Added after the box's own fill function, so it has the last word and blanks the width
        // that was just shown for the first line.
        if (!sameNumber(m_shapes, serves::line, "LineWidth"))
            width->clearValue();
    });
    auto *grid = new QGridLayout;
    m_body->addLayout(grid);
    for (int end = 0; end < 2; ++end) {
        auto *styles = new QComboBox(this);
        decorate(styles, end == 0 ? "cbbArrow0" : "cbbArrow1",
                 end == 0 ? tr("Arrow head at the start of the line") : tr("Arrow head at the end of the line"));
        // The position in this list is cast straight to ArrowStyle when the user chooses, and the
        // shape's style is used as the index when the panel is filled. The order must stay that of
        // the enum.
        for (const char *s : {"NoArrow", "Arrow", "OpenArrow", "StealthArrow", "Diamond", "Oval", "Rectangle"})
            styles->addItem(QString::fromLatin1(s));
        styles->setProperty("vellora_data", true); // style names, not captions
        // Arrow sizes belong to the Arrow object of one line end and are not reached by a property
        // name, so these boxes bypass numberBox() and connect themselves. `length` selects which
        // of the two sizes a box serves.
        const auto arrowBox = [this, end](const char *name, const QString &tip, bool length) {
            auto *box = new NumberBox(this);
            decorate(box, name, tip);
            box->setDecimals(1);
            box->setApplyOnEdit(true);
            box->setMinimumWidth(55);
            connect(box, &NumberBox::applied, this, [this, box, end, length] {
                apply([&] {
                    const auto v = box->value();
                    if (!v || *v < 0)
                        return;
                    // serves::line has to be the filter here, since the static_cast to LineShape
                    // inside does not check the type.
                    applyEach(doc(), m_shapes, serves::line, [&](Shape &s) {
                        Arrow *a = static_cast<LineShape &>(s).arrow(end);
                        length ? a->setLength(float(*v)) : a->setWidth(float(*v));
                    });
                });
            });
            m_fills.push_back([this, box, end, length] {
                const auto *first = static_cast<const LineShape *>(firstServed(m_shapes, serves::line));
                showNumber(box, first ? std::optional<double>(length ? first->arrow(end)->length()
                                                                     : first->arrow(end)->width())
                                      : std::nullopt);
            });
            return box;
        };
        auto *len = arrowBox(end == 0 ? "edArrow0Length" : "edArrow1Length", tr("Length of the arrow head"), true);
        auto *wid = arrowBox(end == 0 ? "edArrow0Width" : "edArrow1Width", tr("Width of the arrow head"), false);
        // Each end takes two grid rows: rows 0 and 1 for the start, 2 and 3 for the end of the
        // line.
        grid->addWidget(styles, end * 2, 0, 1, 4);
        grid->addWidget(label(tr("L"), len), end * 2 + 1, 0);
        grid->addWidget(len, end * 2 + 1, 1);
        grid->addWidget(label(tr("W"), wid), end * 2 + 1, 2);
        grid->addWidget(wid, end * 2 + 1, 3);
        // activated comes from the user's choice and not from setCurrentIndex(), so filling the
        // list does not write a style back.
        connect(styles, &QComboBox::activated, this, [this, end](int index) {
            apply([&] {
                applyEach(doc(), m_shapes, serves::line,
                          [&](Shape &s) { static_cast<LineShape &>(s).arrow(end)->setStyle(ArrowStyle(index)); });
            });
        });
        m_fills.push_back([this, styles, end] {
            // Here -1 means no line seen yet and -2 means the styles differ. Styles 1, 1, 3 lead
            // from -1 to 1, stay at 1 and end at -2, which no later style undoes. Both markers
            // leave the list without a choice.
            int style = -1;
            for (Shape *s : m_shapes) {
                if (!serves::line(*s))
                    continue;
                const int v = int(static_cast<const LineShape *>(s)->arrow(end)->style());
                if (style == -1)
                    style = v;
                else if (style != v)
                    style = -2;
            }
            styles->setCurrentIndex(style < 0 ? -1 : style);
        });
    }
}

void PropertyPanel::buildMetafile()
{
    m_body->addWidget(checkBox("chbAspect", tr("Preserve aspect ratio"),
                               tr("Keep the picture's proportions when it is resized"), serves::metafile,
                               "PreserveAspect"));
}

void PropertyPanel::buildBitmap()
{
    auto *load = new QPushButton(tr("Load image:"), this);
    decorate(load, "btnLoadImage", tr("Replace the picture with one from a file"));
    connect(load, &QPushButton::clicked, this, [this] { loadImageClicked(); });
    m_body->addWidget(load);
    auto *crop = new QPushButton(tr("Crop..."), this);
    decorate(crop, "btnCrop", tr("Choose the part of the picture the frame shows"));
    connect(crop, &QPushButton::clicked, this, [this] { editCrop(); });
    m_body->addWidget(crop);
    m_fills.push_back([this, crop] {
        // The button is offered only if the first listed shape is a CropBitmap, the type that
        // editCrop() needs.
        crop->setVisible(!m_shapes.empty() && dynamic_cast<CropBitmap *>(m_shapes.front()) != nullptr);
    });
    m_body->addWidget(checkBox("chbAspect", tr("Preserve aspect ratio"),
                               tr("Keep the picture's proportions when it is resized"), serves::bitmap,
                               "PreserveAspect"));
    m_logoLink = new QCheckBox(tr("Data from table"), this);
    decorate(m_logoLink, "datatable", tr("Show the logo of the current contact record"));
    // Uses clicked rather than toggled: setChecked() in the fill function emits toggled but not
    // clicked, so showing a linked picture does not link it again.
    connect(m_logoLink, &QCheckBox::clicked, this, [this](bool checked) { linkLogo(checked); });
    m_body->addWidget(m_logoLink);
    m_fills.push_back([this] {
        m_logoLink->setEnabled(m_connected);
        // Tag 1 marks a shape as linked to the logo; linkLogo() sets it and resets it to 0.
        m_logoLink->setChecked(!m_shapes.empty() && m_shapes.front()->tag() == 1);
    });

    m_body->addWidget(label(tr("Trasparent color")));
    m_transparentColor =
        new ColorPanel(QStringLiteral("cpTransparent"), tr("Colour of the picture that becomes transparent"), this);
    connect(m_transparentColor, &ColorPanel::colorChosen, this, [this] { applyTransparent(); });
    m_body->addWidget(m_transparentColor);
    m_tolerance = new QSlider(Qt::Horizontal, this);
    decorate(m_tolerance, "tbTolerance",
             tr("How far a colour may be from the chosen one and still become transparent"));
    m_tolerance->setRange(0, 250);
    // Set before the signal is connected, so building the panel does not start a change.
    m_tolerance->setValue(5);
    m_toleranceLabel = label(QString());
    decorate(m_toleranceLabel, "lbTolerance", tr("Tolerance of the transparent colour"));
    m_toleranceLabel->setProperty("vellora_dynamic", true);
    const auto showTolerance = [this] {
        // The slider's 0 to 250 are shown as a percentage: the starting value 5 reads 2%, and 125
        // reads 50%.
        m_toleranceLabel->setText(QStringLiteral("%1%").arg(std::lround(m_tolerance->value() / 250.0 * 100)));
    };
    showTolerance();
    connect(m_tolerance, &QSlider::valueChanged, this, [this, showTolerance] {
        showTolerance();
        // Without a chosen colour, moving the slider just updates the label.
        if (m_transparentColor->hasColor())
            applyTransparent();
    });
    row(m_body, m_tolerance, m_toleranceLabel);
}

// ---- Filling ----------------------------------------------------------------------------------------

void PropertyPanel::bindDocument(Document *document, DisplayUnit unit)
{
    // Document and unit are stored even during a change, because the refill at the end of apply()
    // uses these members.
    m_doc = document;
    m_unit = unit;
    // A change in progress walks the list: it is rebuilt when the change is over.
    if (m_applying) {
        m_refillPending = true;
        return;
    }
    // Without a document the list is empty, and fill() then stops after the title and captions.
    m_shapes = document ? panelShapeList(*document) : std::vector<Shape *>{};
    m_filling = true;
    // The flag has to be reset when filling fails too. Left set, it would make apply() ignore the
    // user's input from then on.
    try {
        fill();
    } catch (...) {
        m_filling = false;
        throw;
    }
    m_filling = false;
}

void PropertyPanel::fill()
{
    fillTitle();
    // Captions the language files may name as constants.
    for (QWidget *w : findChildren<QWidget *>()) {
        // Widgets carrying this property take their text through constant(), with a fallback: a
        // fixed caption for group boxes, the widget's own "vellora_fallback" for labels. It runs
        // at each fill, so a changed constant appears with the next refill.
        const QVariant name = w->property("vellora_constant");
        if (!name.isValid())
            continue;
        const QByteArray key = name.toString().toLatin1();
        if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(constant(key.constData(), tr("Outline")));
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(constant(key.constData(), w->property("vellora_fallback").toString()));
    }
    // The fill functions are skipped for an empty list, so the controls keep what they showed
    // before.
    if (m_shapes.empty())
        return;
    for (const Fill &f : m_fills)
        f();
}

void PropertyPanel::fillTitle()
{
    const int n = shapeCount();
    // Adds the number of shapes from two upwards: three lines give "Add Line Shape (3)", a single
    // one just the caption.
    const auto counted = [n](const QString &caption) {
        return n > 1 ? QStringLiteral("%1 (%2)").arg(caption).arg(n) : caption;
    };
    QString t;
    const std::string_view cls = m_shapes.empty() ? std::string_view() : m_shapes.front()->className();
    switch (m_kind) {
    case PanelKind::Polygon:
    case PanelKind::Star:
    case PanelKind::RoundRect: {
        // The caption follows the class of the first listed shape; a class not named below leaves
        // a single space.
        QString caption = QStringLiteral(" ");
        if (cls == "TdtpEllipseShape")
            caption = tr("Add Ellipse");
        else if (cls == "TdtpRectangleShape")
            caption = tr("Add Rectangle");
        else if (cls == "TdtpRoundRectShape")
            caption = tr("Add Rounded Rectangle");
        else if (cls == "TdtpTriangleShape")
            caption = tr("Add Triangle");
        else if (cls == "TdtpStarShape")
            caption = tr("Add Star");
        t = counted(caption);
        break;
    }
    case PanelKind::Line:
        t = counted(tr("Add Line Shape"));
        break;
    case PanelKind::Bitmap:
        t = tr("Add Image");
        break;
    case PanelKind::Metafile:
        t = tr("Add Metafile");
        break;
    case PanelKind::Text:
        t = n > 1 ? tr("Text shapes (%1 items)").arg(n) : tr("Text shape");
        break;
    case PanelKind::Memo:
        t = counted(tr("Add Memo Shape"));
        break;
    case PanelKind::PolygonText:
        t = counted(tr("Add Text"));
        break;
    case PanelKind::CurvedText:
        t = counted(tr("Add Curved Text"));
        break;
    case PanelKind::WavyText:
        t = counted(tr("Add Wavy Text"));
        break;
    case PanelKind::Code:
        t = counted(tr("Add Code"));
        break;
    case PanelKind::Shape:
        t = tr("Shape (%1 items)").arg(n);
        break;
    }
    m_title->setText(t);
}

QString PropertyPanel::title() const { return m_title->text(); }

void PropertyPanel::setContactsConnected(bool connected)
{
    // With no document bound the flag is just kept, and the next bindDocument() uses it.
    m_connected = connected;
    // The list is read again: the shapes may have changed since the last refill.
    if (m_doc)
        bindDocument(m_doc, m_unit);
}

// ---- Applying ---------------------------------------------------------------------------------------

void PropertyPanel::apply(const std::function<void()> &change)
{
    // Control signals raised by a refill stop here through m_filling, and a change within a change
    // through m_applying. The change may therefore rely on a document and at least one listed
    // shape.
    if (m_filling || m_applying || !m_doc || m_shapes.empty())
        return;
    m_applying = true;
    try {
        change();
    } catch (const std::exception &e) {
        // Cleared before the message opens: the box runs its own event loop, and a bindDocument()
        // arriving then can refill at once. After the message the normal path goes on, so the
        // controls drop a value that failed.
        m_applying = false;
        QMessageBox::warning(this, tr("Warning"), QString::fromUtf8(e.what()));
    }
    m_applying = false;
    // Every change is followed by a refill: the boxes show what the shapes took.
    m_refillPending = false;
    // Comes before onApplied, so the host's handler finds the panel already showing the new state.
    bindDocument(m_doc, m_unit);
    if (onApplied)
        onApplied();
}

// Called for a newly chosen colour and for a moved tolerance slider. Both values are read from the
// controls at that moment, so each call uses the colour and tolerance together.
void PropertyPanel::applyTransparent()
{
    if (m_filling || !m_doc || !m_transparentColor->hasColor())
        return;
    apply([&] { m_transparent.apply(doc(), m_shapes, m_transparentColor->color(), m_tolerance->value()); });
}

void PropertyPanel::loadImageClicked()
{
    if (m_filling || !m_doc || m_shapes.empty())
        return;
    // Read before the file is chosen and loaded, since loadImage() calls onApplied, which may
    // rebuild the shape list. The same answer then serves for opening the folder and for
    // remembering it.
    const bool background = m_shapes.front()->displayName() == "tlo";
    QString file;
    // A choosePicture hook takes the place of the file dialog; an empty name from either one means
    // that nothing was chosen.
    if (choosePicture) {
        file = choosePicture();
    } else {
        file = QFileDialog::getOpenFileName(
            this, tr("Open picture"), pictureFolder ? pictureFolder(background) : QString(),
            tr("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.jp2 *.hck);;All files (*)"));
    }
    if (file.isEmpty())
        return;
    loadImage(file);
    if (rememberPictureFolder)
        rememberPictureFolder(background, QFileInfo(file).absolutePath());
}

// Replaces the picture of the first listed shape while keeping its place on the card. It does not
// go through apply(): it suspends the undo stack itself, so each way out after that point has to
// resume it and call onApplied, which is how the host learns of the change.
void PropertyPanel::loadImage(const QString &file)
{
    if (!m_doc || m_shapes.empty())
        return;
    auto *s = dynamic_cast<BitmapShape *>(m_shapes.front());
    if (!s)
        return;
    Document &d = doc();
    const bool background = s->displayName() == "tlo";
    d.undoStack().suspend();
    try {
        // Place, size and the aspect setting are noted before the resource is cleared and the new
        // picture comes in, because they are needed again below.
        const float w = s->docWidth(), h = s->docHeight(), l = s->docLeft(), t = s->docTop();
        const bool aspect = s->preserveAspect();
        BitmapResource &resource = s->resource();
        resource.clear();
        // Flipping and mirroring belonged to the old picture and are reset.
        s->setFlipped(false);
        s->setMirrored(false);
        if (QFileInfo(file).isFile()) {
            const QString ext = QFileInfo(file).suffix().toLower();
            resource.loadFromFile(file.toStdString());
            // GIF and PNG stay as loaded. The suffix was put in lower case, so "PNG" is treated
            // like "png".
            if (ext != QLatin1String("gif") && ext != QLatin1String("png")) {
                // Kept as a photograph unless the picture has transparent pixels, which JPEG would lose.
                const ResourceLock lock(resource);
                if (const Bitmap32 *picture = resource.bitmap()) {
                    // The copy keeps the source pixels apart from the resource while
                    // setBitmapNamed() replaces the resource's content. The lock is held
                    // throughout this block.
                    const Bitmap32 copy = *picture;
                    resource.setBitmapNamed(&copy, hasTranslucentPixel(copy) ? ".png" : ".jpg");
                }
            }
            if (auto *crop = dynamic_cast<CropBitmap *>(s)) {
                int pw = 0, ph = 0;
                // An old crop refers to the previous picture's pixels, so it is reset to the full
                // size of the new one.
                if (crop->pictureSize(pw, ph))
                    crop->setCropRect({0, 0, pw, ph});
            }
            s->setPosition(l, t);
        }
        // A background takes the size of the page, ahead of its own aspect setting. Otherwise a
        // shape that keeps its aspect has the ratio locked anew, and the rest get back the size
        // noted above.
        if (background && d.currentPage())
            s->setSize(d.pageWidth(), d.pageHeight());
        else if (aspect) {
            s->lockAspectRatio();
            if (auto *crop = dynamic_cast<CropBitmap *>(s))
                crop->setAdaptAspectToImage(true);
        } else {
            s->setSize(w, h);
        }
        s->refresh();
        s->select(false);
    } catch (const std::exception &e) {
        // Resumed before the message, so undo is recording again while the box is open.
        d.undoStack().resume();
        QMessageBox::warning(this, tr("Warning"), QString::fromUtf8(e.what()));
        if (onApplied)
            onApplied();
        return;
    }
    d.undoStack().resume();
    if (onApplied)
        onApplied();
}

void PropertyPanel::linkLogo(bool checked)
{
    // Runs before the check below, so the box is also disabled when the contacts are not
    // connected.
    m_logoLink->setEnabled(m_connected);
    if (!m_connected || !m_doc || m_shapes.empty())
        return;
    // The tag goes to the focused shape, or to the first listed one if nothing has the focus.
    Shape *focus = m_doc->focusShape() ? m_doc->focusShape() : m_shapes.front();
    if (!checked) {
        // Unlinking resets the tag and reports an empty field name; the shape keeps its name and
        // the picture it shows.
        focus->setTag(0);
        if (onFieldLinked)
            onFieldLinked(QString());
        return;
    }
    const QString edit = QStringLiteral("sDBEdit15");
    // The shape's name carries the field it is linked to, and the tag marks the link as active.
    // Both are set before the file is looked for, so the link holds even when the current record
    // has no logo file.
    focus->setName(edit.toStdString());
    focus->setTag(1);
    if (onFieldLinked)
        onFieldLinked(edit);
    const std::optional<QString> path = fieldText ? fieldText(edit) : std::nullopt;
    if (!path || !QFileInfo(*path).isFile())
        return;
    auto *picture = dynamic_cast<BitmapShape *>(m_shapes.front());
    if (!picture)
        return;
    m_doc->undoStack().suspend();
    try {
        // The size is noted and set again after loading, so the logo fills the frame the user made
        // instead of bringing its own size.
        const float w = focus->docWidth(), h = focus->docHeight();
        picture->resource().loadFromFile(path->toStdString());
        focus->setSize(w, h);
    } catch (const std::exception &e) {
        QMessageBox::warning(this, tr("Warning"), QString::fromUtf8(e.what()));
    }
    // Reached after a failed load as well, since the handler above does not return; the undo stack
    // is resumed and onApplied called in both cases.
    m_doc->undoStack().resume();
    if (onApplied)
        onApplied();
}

// Opens the crop dialog for the first listed shape if it is a CropBitmap. A frame without a usable
// picture asks for a file first.
void PropertyPanel::editCrop()
{
    if (!m_doc || m_shapes.empty())
        return;
    auto *crop = dynamic_cast<CropBitmap *>(m_shapes.front());
    if (!crop)
        return;
    int w = 0, h = 0;
    if (!crop->pictureSize(w, h) || w <= 0 || h <= 0) {
        const QString file =
            choosePicture
                ? choosePicture()
                : QFileDialog::getOpenFileName(this, tr("Change to another file (choose)"),
                                               pictureFolder ? pictureFolder(false) : QString(),
                                               tr("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.jp2 "
                                                  "*.hck);;All files (*)"));
        if (file.isEmpty())
            return;
        // Loading goes through apply(), which reports a failure in a message and returns normally.
        // The size is therefore checked again before going on.
        apply([&] { crop->resource().loadFromFile(file.toStdString()); });
        if (!crop->pictureSize(w, h) || w <= 0 || h <= 0)
            return;
    }
    Bitmap32 picture;
    {
        // The lock covers just the copying. The dialog works on the copy, so the resource is not
        // kept locked while the user is choosing.
        const ResourceLock lock(crop->resource());
        if (const Bitmap32 *p = crop->resource().bitmap())
            picture = *p;
    }
    if (picture.isEmpty())
        return;
    CropRect rect = crop->cropRect();
    // A right edge of 0 means that no crop has been set, and the dialog then starts from the
    // centred one.
    if (rect.right == 0)
        rect = crop->centeredCrop();
    MaskEffect *mask = nullptr;
    // The loop ends at the first mask effect found; without one the pointer stays null and the
    // dialog shows no mask preview.
    for (int i = 0; i < crop->effectCount() && !mask; ++i)
        mask = dynamic_cast<MaskEffect *>(crop->effect(i));
    // The aspect is width over height, so a 60 by 40 frame gives 1.5. The lower limit of 0.01
    // avoids dividing by a height of 0.
    CropDialog dialog(picture, rect, crop->docWidth() / std::max(crop->docHeight(), 0.01f), crop->preserveAspect(),
                      mask, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Read after the dialog was accepted; closing it in another way leaves the crop as it was.
    const CropRect chosen = dialog.cropRect();
    apply([&] {
        // The guard lives until the lambda returns, so it spans the whole of applyEditedCrop() but
        // not the refill that apply() does afterwards.
        const Document::UndoGuard group(doc());
        crop->applyEditedCrop(chosen);
    });
}

} // namespace vellora

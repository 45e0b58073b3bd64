// The controls the text panels share, their text boxes, and the curve and wave controls.
#include "base/utf16.h"
#include "model/document.h"
#include "print/linked_fields.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/text_base_shape.h"
#include "shell/panels/color_panel.h"
#include "shell/panels/number_box.h"
#include "shell/panels/panel_layout.h"
#include "shell/panels/property_panel.h"
#include "shell/panels/symbol_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {

// Returns the first text in list order, skipping other shapes, or null when the list holds none.
// The fill callbacks below show this one shape's state for the whole selection: with a bold text
// first and a plain one second, the bold button appears pressed. Callers must test for null.
TextBaseShape *firstText(const std::vector<Shape *> &shapes)
{
    for (Shape *s : shapes)
        if (auto *t = dynamic_cast<TextBaseShape *>(s))
            return t;
    return nullptr;
}

// A shape without a "Text" property reads as an empty string, so callers cannot tell it from a
// text that is empty.
QString shapeText(const Shape &s) { return QString::fromStdString(propertyText(s, "Text").value_or(std::string())); }

} // namespace

// Builds each control in two halves. A signal handler writes the user's choice to the shapes
// inside apply, and a callback stored in m_fills later reads the shapes back into the widget. The
// callbacks keep raw widget pointers, so the widgets must live as long as m_fills can be run. The
// widgets appear in m_body in the order they are added here. m_dataFromTable and m_fields are
// created only when dataFromTable is set.
void PropertyPanel::buildTextControls(bool characterSpacing, bool dataFromTable)
{
    // Style bits: each button sets or clears its bit in every listed text, keeping the others.
    auto *styles = new QHBoxLayout;
    styles->setSpacing(2);
    m_body->addLayout(styles);
    struct Bit {
        const char *name;
        QString caption, tip;
        std::uint8_t bit;
    };
    const Bit bits[] = {
        {"sbBold", tr("B"), tr("Bold"), 1},
        {"sbItalic", tr("I"), tr("Italic"), 2},
        {"sbUnderline", tr("U"), tr("Underline"), 4},
        {"sbStrikeOut", tr("S"), tr("Strike out"), 8},
    };
    for (const Bit &b : bits) {
        auto *button = new QToolButton(this);
        decorate(button, b.name, b.tip);
        button->setText(b.caption);
        button->setCheckable(true);
        const std::uint8_t bit = b.bit;
        // The clicked signal comes from the user and not from setChecked, so the fill callback
        // below cannot write back to the shapes. The bit is copied because the array is gone when
        // the handler runs. Example: style 5 (bold and underline) becomes 5 | 2 = 7 when italic is
        // pressed, and 7 & ~2 = 5 when it is released.
        connect(button, &QToolButton::clicked, this, [this, bit](bool pressed) {
            apply([&] {
                applyEach(doc(), m_shapes, serves::textBase, [&](Shape &s) {
                    auto &t = static_cast<TextBaseShape &>(s);
                    t.setFontStyle(pressed ? std::uint8_t(t.fontStyle() | bit) : std::uint8_t(t.fontStyle() & ~bit));
                });
            });
        });
        m_fills.push_back([this, button, bit] {
            const TextBaseShape *t = firstText(m_shapes);
            button->setChecked(t && (t->fontStyle() & bit));
        });
        styles->addWidget(button);
    }
    auto *outline = new QToolButton(this);
    decorate(outline, "sbOutline", tr("Draw the letters as outlines"));
    outline->setText(tr("O"));
    outline->setCheckable(true);
    connect(outline, &QToolButton::clicked, this, [this] {
        apply([&] {
            applyEach(doc(), m_shapes, serves::textBase, [](Shape &s) {
                auto &t = static_cast<TextBaseShape &>(s);
                t.setFontUseOutline(!t.fontUseOutline());
            });
        });
    });
    styles->addWidget(outline);
    m_fills.push_back([this, outline] {
        const TextBaseShape *t = firstText(m_shapes);
        outline->setChecked(t && t->fontUseOutline());
    });
    styles->addSpacing(8);
    // Alignment: left 0, centre 2, right 1.
    auto *alignGroup = new QButtonGroup(this);
    alignGroup->setExclusive(true);
    struct Align {
        const char *name;
        QString caption, tip;
        int value;
    };
    const Align aligns[] = {
        {"sbLeft", tr("Left"), tr("Align the text to the left"), 0},
        {"sbCenter", tr("Centre"), tr("Centre the text"), 2},
        {"sbRight", tr("Right"), tr("Align the text to the right"), 1},
    };
    for (const Align &a : aligns) {
        auto *button = new QToolButton(this);
        decorate(button, a.name, a.tip);
        button->setText(a.caption.left(1));
        button->setCheckable(true);
        alignGroup->addButton(button);
        const int value = a.value;
        connect(button, &QToolButton::clicked, this,
                [this, value] { apply([&] { applyNumber(doc(), m_shapes, serves::textBase, "Alignment", value); }); });
        m_fills.push_back([this, button, value] {
            const TextBaseShape *t = firstText(m_shapes);
            // Qt refuses to uncheck the checked button of an exclusive group. When the alignment
            // goes from 0 to 2, the left button ignores its setChecked(false) and is released only
            // when the centre button is checked. With no text listed, the last choice therefore
            // stays pressed.
            button->setChecked(t && int(t->alignment()) == value);
        });
        styles->addWidget(button);
    }
    styles->addStretch(1);

    // The outline's colour and width, usable only while the first text draws outlines.
    auto *group = new QGroupBox(tr("Outline"), this);
    group->setObjectName(QStringLiteral("gbOutline"));
    group->setProperty("vellora_constant", QStringLiteral("dlgoutline"));
    m_outlineGroup = group;
    auto *g = new QVBoxLayout(group);
    auto *outlineColor = new ColorPanel(QStringLiteral("cpFontOutline"), tr("Colour of the letters' outline"), group);
    connect(outlineColor, &ColorPanel::colorChosen, this, [this](Color c) {
        apply([&] {
            applyEach(doc(), m_shapes, serves::textBase, [c](Shape &s) {
                static_cast<TextBaseShape &>(s).setFontOutlineColor(c);
                s.setCacheColor(c);
            });
        });
    });
    // Without a text in the list the panel keeps the colour it showed last.
    m_fills.push_back([this, outlineColor] {
        if (const TextBaseShape *t = firstText(m_shapes))
            outlineColor->setColor(t->fontOutlineColor());
    });
    auto *colorLabel = new QLabel(tr("Color"), group);
    colorLabel->setProperty("vellora_constant", QStringLiteral("dlgcolor"));
    colorLabel->setProperty("vellora_fallback", colorLabel->text());
    g->addWidget(colorLabel);
    g->addWidget(outlineColor);
    // A negative width gives no value, while zero and above go through clampOutlineWidth. So -0.5
    // is refused, but a width that is too large is still accepted in its clamped form.
    auto *width = numberBox("edFontOutlineWidth", tr("Width of the letters' outline, at most 3"), serves::textBase,
                            "FontOutlineWidth", 2, 0.05, false, nullptr, [](double v) -> std::optional<double> {
                                return v >= 0 ? std::optional<double>(clampOutlineWidth(v)) : std::nullopt;
                            });
    // The box has to be a child of the group, because disabling the group reaches only its
    // children.
    width->setParent(group);
    auto *widthRow = new QHBoxLayout;
    auto *widthLabel = new QLabel(tr("Width"), group);
    widthLabel->setProperty("vellora_constant", QStringLiteral("dlgwidth"));
    widthLabel->setProperty("vellora_fallback", widthLabel->text());
    widthLabel->setBuddy(width);
    widthRow->addWidget(widthLabel);
    widthRow->addWidget(width);
    g->addLayout(widthRow);
    m_body->addWidget(group);
    m_fills.push_back([this, group] {
        const TextBaseShape *t = firstText(m_shapes);
        group->setEnabled(t && t->fontUseOutline());
    });

    // The font, its height in points and its colour.
    auto *fonts = new QFontComboBox(this);
    decorate(fonts, "cbbFont", tr("Font of the text"));
    fonts->setFontFilters(QFontComboBox::ScalableFonts);
    fonts->setProperty("vellora_data", true);
    fonts->setEditable(true);
    connect(fonts, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        apply([&] { applyText(doc(), m_shapes, serves::textBase, "FontName", font.family().toStdString()); });
    });
    // When the listed texts differ in font, the box is blanked instead of showing the first text's
    // font, so a mixed selection is visible as such. MatchFixedString ignores case, so "arial"
    // finds "Arial". A font that is not in the list has no index; its name is put in the edit
    // field so that the user still sees what the shape asks for.
    m_fills.push_back([this, fonts] {
        const TextBaseShape *t = firstText(m_shapes);
        if (!t || !sameText(m_shapes, serves::textBase, "FontName")) {
            fonts->setCurrentIndex(-1);
            fonts->setEditText(QString());
            return;
        }
        const QString family = QString::fromStdString(t->fontName());
        const int index = fonts->findText(family, Qt::MatchFixedString);
        if (index >= 0)
            fonts->setCurrentIndex(index);
        else
            fonts->setEditText(family);
    });
    auto *fontLabel = label(tr("Font :"), fonts);
    m_body->addWidget(fontLabel);
    m_body->addWidget(fonts);
    // The shape stores millimetres while the box shows whole points. An entry is clamped in points
    // before it is converted, so the limits hold in the unit the user sees. With 72 points to the
    // inch, 12 points are stored as about 4.23 mm; the rounding on the way back hides the small
    // conversion error and shows 12 again.
    auto *height = numberBox(
        "edFontHeight", tr("Height of the letters in points, 1 to 250"), serves::textBase, "FontHeight", 0, 1, false,
        [](double mm) { return std::round(millimetresToPoints(mm)); },
        [](double pt) { return std::optional<double>(pointsToMillimetres(clampFontPoints(pt))); });
    auto *fontColor = colorPanel("cpFont", tr("Colour of the letters"), serves::textBase, "FontColor");
    row(m_body, label(tr("Size :"), height), height);
    m_body->addWidget(fontColor);
    // Here every number is passed to the clamp, unlike the outline width, where a negative entry
    // is refused.
    if (characterSpacing) {
        auto *spacing = numberBox("edCharSpacing", tr("Extra space between the letters, at most 5"), serves::textBase,
                                  "CharacterSpacing", 2, 0.05, false, nullptr,
                                  [](double v) { return std::optional<double>(clampCharacterSpacing(v)); });
        row(m_body, label(tr("Character spacing:"), spacing), spacing);
    }
    if (dataFromTable) {
        m_dataFromTable = new QCheckBox(tr("Data from table"), this);
        decorate(m_dataFromTable, "datatable", tr("Fill the text from the current contact record"));
        m_fields = new QComboBox(this);
        decorate(m_fields, "combpola", tr("The contact field the text shows"));
        // Each entry shows a translated label but carries the field's edit name as its data.
        // Linking and filling both work on the data, so neither depends on the language of the
        // interface.
        for (const print::ContactField &f : print::textLinkFields())
            m_fields->addItem(tr(std::string(f.label).c_str()),
                              QString::fromLatin1(f.editName.data(), qsizetype(f.editName.size())));
        // The activated signal reports the user's choice only, so the setCurrentIndex call in the
        // fill callback does not create a link. Choosing a field links the shape even when the
        // check box is off, since linkField sets the tag itself.
        connect(m_fields, &QComboBox::activated, this, [this](int index) { linkField(index, false); });
        connect(m_dataFromTable, &QCheckBox::clicked, this, [this](bool checked) {
            // Unlinking clears the tag but leaves the shape's name, so the list can still show the
            // former field. The empty string tells onFieldLinked that no field is linked now.
            if (!checked) {
                if (m_doc && m_doc->focusShape())
                    m_doc->focusShape()->setTag(0);
                if (onFieldLinked)
                    onFieldLinked(QString());
                if (onApplied)
                    onApplied();
                return;
            }
            // Ticking the box while no field is selected links the first one, index 0.
            linkField(m_fields->currentIndex() < 0 ? 0 : m_fields->currentIndex(), true);
        });
        m_body->addWidget(m_dataFromTable);
        m_body->addWidget(m_fields);
        m_fills.push_back([this] {
            m_fields->setEnabled(m_connected);
            m_dataFromTable->setEnabled(m_connected);
            // The link state comes from the first listed shape, whatever its type. The tag alone
            // decides the tick, and the name alone decides the field, compared without regard to
            // case. If no name matches, index -1 leaves the list without a selection.
            const Shape *first = m_shapes.empty() ? nullptr : m_shapes.front();
            m_dataFromTable->setChecked(first && first->tag() == print::kLinkedTag);
            int index = -1;
            for (int i = 0; first && i < m_fields->count(); ++i)
                if (m_fields->itemData(i).toString().compare(QString::fromStdString(first->name()),
                                                             Qt::CaseInsensitive) == 0)
                    index = i;
            m_fields->setCurrentIndex(index);
        });
    }
}

// Makes one shape show a contact field: its name becomes the field's edit name and its tag marks
// it as linked, which are the two values the fill callback reads back. The document's focus shape
// is preferred, and the first listed shape serves when there is no focus. The early returns change
// nothing and call no callback.
void PropertyPanel::linkField(int index, bool fromBox)
{
    (void)fromBox;
    if (!m_doc || index < 0 || index >= m_fields->count())
        return;
    Shape *focus = m_doc->focusShape() ? m_doc->focusShape() : (m_shapes.empty() ? nullptr : m_shapes.front());
    if (!focus)
        return;
    const QString edit = m_fields->itemData(index).toString();
    // Only the contact panel's field edits name a link.
    if (!print::fieldForEditName(edit.toStdString()))
        return;
    {
        // The braces end the guard's life before the callbacks run, so name, tag and text change
        // within it and the callbacks work outside it.
        const Document::UndoGuard group(*m_doc);
        focus->setName(edit.toStdString());
        focus->setTag(print::kLinkedTag);
        // A field without a value leaves the old text standing, whereas an empty value replaces
        // it. A focus shape that is not a text still gets the name and the tag, but the cast to a
        // text must not be reached for it.
        if (m_connected && fieldText)
            if (const std::optional<QString> value = fieldText(edit); value && serves::textBase(*focus))
                static_cast<TextBaseShape *>(focus)->setText(value->toStdU16String());
    }
    if (onFieldLinked)
        onFieldLinked(edit);
    if (onApplied)
        onApplied();
}

// Creates either m_memo or m_textLine, depending on memo. One filter, chosen from the panel's
// kind, is used for writing, for comparing and for the check boxes, so that the box shows the same
// shapes it changes.
void PropertyPanel::buildTextBox(bool memo, bool everyChange)
{
    const ShapeFilter filter = m_kind == PanelKind::Memo   ? serves::memo
                               : m_kind == PanelKind::Text ? serves::text
                                                           : serves::polygonText;
    const auto give = [this, filter](const QString &text) {
        apply([&] { applyText(doc(), m_shapes, filter, "Text", text.toStdString()); });
    };
    if (memo) {
        m_memo = new QPlainTextEdit(this);
        decorate(m_memo, "mmText", tr("The lines of the text"));
        m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_memo->setTabChangesFocus(true);
        m_memo->setFixedHeight(90);
        // The textChanged signal also fires when the fill callback sets the text, so m_filling has
        // to stop that from being applied as an edit. The editor separates lines with a line feed
        // and the shapes with a carriage return and line feed: "a\nb" is stored as "a\r\nb".
        connect(m_memo, &QPlainTextEdit::textChanged, this, [this, give] {
            if (!m_filling)
                give(m_memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        });
        m_body->addWidget(m_memo);
        m_fills.push_back([this, filter] {
            const Shape *first = m_shapes.empty() ? nullptr : m_shapes.front();
            QString text = first && sameText(m_shapes, filter, "Text") ? shapeText(*first) : QString();
            // Line ends are turned back before the comparison, since a text of several lines would
            // otherwise look different each time. Equal text is left alone because setPlainText
            // moves the cursor to the start and drops the undo history, which would disturb a user
            // who is typing.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (m_memo->toPlainText() != text)
                m_memo->setPlainText(text);
        });
    } else {
        m_textLine = new QLineEdit(this);
        decorate(m_textLine, "edText", tr("The text of the shape"));
        auto *caption = label(tr("Text:"), m_textLine);
        // With everyChange each keystroke is applied. Otherwise the text is applied on Enter or
        // when the focus leaves. That signal also comes when nothing was typed, so the modified
        // flag decides; clearing it afterwards keeps Enter followed by a focus change from
        // applying the same text twice.
        if (everyChange) {
            connect(m_textLine, &QLineEdit::textEdited, this, give);
        } else {
            connect(m_textLine, &QLineEdit::editingFinished, this, [this, give] {
                if (m_textLine->isModified())
                    give(m_textLine->text());
                m_textLine->setModified(false);
            });
        }
        auto *r = row(m_body, caption, m_textLine);
        if (m_kind != PanelKind::Text) {
            auto *symbols = new QToolButton(this);
            decorate(symbols, "btnSymbol", tr("Insert a symbol"));
            symbols->setText(QStringLiteral("\u00AE"));
            connect(symbols, &QToolButton::clicked, this, [this] { insertSymbol(); });
            r->addWidget(symbols);
        }
        m_fills.push_back([this, filter] {
            const Shape *first = m_shapes.empty() ? nullptr : m_shapes.front();
            // Texts that differ give an empty line, which is also disabled outside the plain text
            // panel. A linked shape's line is locked only while m_connected is set, and can be
            // edited again without the connection.
            const bool same = sameText(m_shapes, filter, "Text");
            const QString text = first && same ? shapeText(*first) : QString();
            if (m_textLine->text() != text)
                m_textLine->setText(text);
            if (m_kind != PanelKind::Text) {
                const bool linked = m_connected && first && first->tag() == print::kLinkedTag;
                m_textLine->setEnabled(same && !linked);
            }
        });
    }
    const bool wrap = memo;
    auto *autoSize = checkBox("chbAutoSize", tr("AutoSize"), tr("Size the shape to its text"), filter, "AutoSize");
    if (wrap) {
        auto *wordWrap =
            checkBox("chbWordWrap", tr("WordWrap"), tr("Break long lines at the shape's width"), filter, "WordWrap");
        row(m_body, autoSize, wordWrap);
    } else if (m_kind == PanelKind::Text || m_kind == PanelKind::Memo) {
        m_body->addWidget(autoSize);
    } else {
        // Outline texts size themselves by their frame: the box stays for their base kind only.
        autoSize->hide();
    }
}

// The dialog is modal and lives on the stack: exec returns when it closes, and until then each
// codeChosen signal adds one more character. It needs the single-line box, so a memo panel leaves
// at once. With no text listed the dialog gets an empty font name.
void PropertyPanel::insertSymbol()
{
    if (!m_doc || m_shapes.empty() || !m_textLine)
        return;
    const TextBaseShape *t = firstText(m_shapes);
    SymbolDialog dialog(t ? QString::fromStdString(t->fontName()) : QString(), this);
    dialog.setCaptions(constant("SymCaption", tr("Insert symbol")), constant("symInsert", tr("&Insert")),
                       constant("strBtnOk", tr("OK")));
    connect(&dialog, &SymbolDialog::codeChosen, this, [this](int code) {
        const char16_t c = symbolCharacter(code);
        if (!c)
            return;
        // The character goes to the end of the text, not to the cursor. setText does not emit
        // textEdited, so the signal is sent by hand; it reaches the shapes when the box was built
        // with everyChange.
        m_textLine->setText(m_textLine->text() + QChar(c));
        // The box's change gives the text to the listed texts.
        Q_EMIT m_textLine->textEdited(m_textLine->text());
    });
    dialog.exec();
}

// The slider and the number box edit the same "CurveAngle" property. The slider moves in whole
// degrees, while the box may hold fractions.
void PropertyPanel::buildCurved()
{
    auto *caption = label(tr("Curve Angle"));
    m_body->addWidget(caption);
    auto *s = new QSlider(Qt::Horizontal, this);
    decorate(s, "tbCurveAngle", tr("How far the text bends, -179 to 179 degrees"));
    s->setRange(-179, 179);
    caption->setBuddy(s);
    // An angle outside the range is refused, not clamped: 180 gives no value, while 179 is taken.
    auto *box = numberBox("edCurveAngle", tr("How far the text bends, -179 to 179 degrees"), serves::curvedText,
                          "CurveAngle", 1, 1, false, nullptr, [](double v) -> std::optional<double> {
                              return v >= -179 && v <= 179 ? std::optional<double>(v) : std::nullopt;
                          });
    connect(s, &QSlider::valueChanged, this, [this, box](int v) {
        // Filling moves the slider to a rounded angle and so triggers this handler. Without the
        // test, an angle of 12.6 would be shown as 13 and then written back to the shapes as 13.
        if (m_filling)
            return;
        box->setValue(v);
        apply([&] { applyNumber(doc(), m_shapes, serves::curvedText, "CurveAngle", v, ApplyMode::Slider); });
    });
    m_fills.push_back([this, s] {
        const Shape *first = firstServed(m_shapes, serves::curvedText);
        s->setValue(first ? int(std::lround(propertyNumber(*first, "CurveAngle").value_or(0))) : 0);
    });
    row(m_body, s, box);
    auto *perspective = new QCheckBox(tr("Perspective"), this);
    decorate(perspective, "chbPerspective", tr("Bend the letters in perspective"));
    // The property runs opposite to the tick: 0 means perspective and 1 means none. It is written
    // to the shapes that serves::polygonText accepts, not just the curved ones. A shape without
    // the property counts as 0 and shows the tick, while an empty selection shows none.
    connect(perspective, &QCheckBox::toggled, this, [this](bool on) {
        apply([&] { applyNumber(doc(), m_shapes, serves::polygonText, "TransformMethod", on ? 0 : 1); });
    });
    m_fills.push_back([this, perspective] {
        const Shape *first = firstServed(m_shapes, serves::polygonText);
        perspective->setChecked(first && propertyNumber(*first, "TransformMethod").value_or(0) == 0);
    });
    m_body->addWidget(perspective);
}

// Lays out two rows of three boxes. Row 0 holds the headings and column 0 the direction names,
// hence the + 1 on both positions: axis 1 with part 2 is "edWaveYShift" at row 2, column 3.
void PropertyPanel::buildWavy()
{
    auto *grid = new QGridLayout;
    m_body->addLayout(grid);
    grid->addWidget(label(tr("Wavelength")), 0, 1);
    grid->addWidget(label(tr("Amplitude")), 0, 2);
    grid->addWidget(label(tr("Shift")), 0, 3);
    for (int axis = 0; axis < 2; ++axis) {
        grid->addWidget(label(axis == 0 ? tr("X direction") : tr("Y direction")), axis + 1, 0);
        for (int part = 0; part < 3; ++part) {
            static const char *const names[2][3] = {{"edWaveXLength", "edWaveXAmplitude", "edWaveXShift"},
                                                    {"edWaveYLength", "edWaveYAmplitude", "edWaveYShift"}};
            const QString tips[3] = {tr("Length of one wave in millimetres"), tr("Height of the wave in millimetres"),
                                     tr("Shift of the wave in millimetres")};
            auto *box = new NumberBox(this);
            decorate(box, names[axis][part], tips[part]);
            box->setDecimals(1);
            box->setStep(1);
            box->setApplyOnEdit(true);
            box->setMinimumWidth(50);
            // The cast is unchecked, so this may be called only with shapes that serves::wavyText
            // has accepted. It returns a reference so that the setters act on the shape's own
            // wave.
            const auto wave = [axis](Shape &s) -> WaveTransform & {
                auto &w = static_cast<WavyText &>(s);
                return axis == 0 ? w.waveX() : w.waveY();
            };
            connect(box, &NumberBox::applied, this, [this, box, wave, part] {
                apply([&] {
                    const auto v = box->value();
                    // An empty box gives no value and leaves the shapes as they are, so clearing
                    // the field does not set the wave to zero.
                    if (!v)
                        return;
                    applyEach(doc(), m_shapes, serves::wavyText, [&](Shape &s) {
                        WaveTransform &w = wave(s);
                        part == 0   ? w.setWaveLength(float(*v))
                        : part == 1 ? w.setAmplitude(float(*v))
                                    : w.setWaveShift(float(*v));
                    });
                });
            });
            m_fills.push_back([this, box, wave, part] {
                Shape *first = firstServed(m_shapes, serves::wavyText);
                // With no wavy text listed the box is emptied instead of showing 0, which would
                // look like a real setting.
                if (!first) {
                    box->clearValue();
                    return;
                }
                const WaveTransform &w = wave(*first);
                showNumber(box, part == 0 ? w.waveLength() : part == 1 ? w.amplitude() : w.waveShift());
            });
            grid->addWidget(box, axis + 1, part + 1);
        }
    }
}

} // namespace vellora

/*
 * Lets the user pick a colour in a modal dialog through palette cells, a hue and saturation field,
 * a brightness bar and number boxes. Each edit ends in commonUpdate, which stores the colour and
 * refreshes the other controls: HSV edits pass through hsvEdited and CMYK edits through cmykEdited
 * first. The flag m_busy is up while the controls are being filled, so the signals they send back
 * are ignored. The set-up and the remembered palette name are shared by all dialogs of the run,
 * while the colour and its HSV values belong to one dialog.
 */
#include "shell/color/color_dialog.h"

#include "color/cmyk_values.h"
#include "color/palette_file.h"
#include "shell/color/color_widgets.h"
#include "shell/panels/color_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vellora {

namespace {

// The static inside the function is built on first use, so the set-up can be read before setSetup
// has run; it then holds an empty folder and no callback.
ColorDialogSetup &sharedSetup()
{
    static ColorDialogSetup setup;
    return setup;
}

// One value for the whole run, empty at start.
QString &remembered()
{
    static QString name;
    return name;
}

// The hash sign comes from the style text, so colorHex has to deliver the bare digits.
QString swatchStyle(Color c)
{
    return QStringLiteral("QFrame{background:#%1;border:1px solid #404040;}").arg(colorHex(c));
}

// Lowers the busy flag however the update ends.
class BusyGuard {
public:
    // Remembers the earlier state instead of simply clearing the flag, because guards nest:
    // commonUpdate holds one while refreshCmyk takes another. When the inner one ends, the flag
    // must stay true until the outer one ends too.
    explicit BusyGuard(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = m_was; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

// A dialog copies the set-up when it is built, so a new one reaches the dialogs opened afterwards,
// not one already on screen.
void ColorDialog::setSetup(ColorDialogSetup setup) { sharedSetup() = std::move(setup); }

const ColorDialogSetup &ColorDialog::setup() { return sharedSetup(); }

QString ColorDialog::rememberedPalette() { return remembered(); }

void ColorDialog::setRememberedPalette(const QString &name) { remembered() = name; }

// Blocks until the dialog closes. The colour is read while the dialog still exists on the stack,
// and any result but Accepted gives nothing, so the caller can keep its old colour.
std::optional<Color> ColorDialog::choose(QWidget *parent, Color initial)
{
    ColorDialog dialog(setup(), initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.color();
}

// Builds the widgets first, then connects them, then fills the palette list and finally shows the
// initial colour. The order matters: commonUpdate writes to nearly every widget, so all of them
// must exist before it runs.
ColorDialog::ColorDialog(const ColorDialogSetup &setup, Color initial, QWidget *parent)
    : QDialog(parent), m_setup(setup)
{
    setObjectName(QStringLiteral("TsColorDialogForm"));
    setWindowTitle(tr("Color"));
    setAccessibleName(tr("Color"));
    auto *top = new QVBoxLayout(this);

    // Palette, colour field and brightness bar side by side.
    auto *choosers = new QHBoxLayout;
    auto *paletteColumn = new QVBoxLayout;
    m_palettes = new QComboBox(this);
    m_palettes->setObjectName(QStringLiteral("scpal"));
    m_palettes->setPlaceholderText(tr("Select palette"));
    m_palettes->setToolTip(tr("Select palette"));
    m_palettes->setAccessibleName(tr("Select palette"));
    // Palette names are file names: never translated.
    m_palettes->setProperty("vellora_data", true);
    paletteColumn->addWidget(m_palettes);
    m_grid = new PaletteGrid(this);
    m_grid->setObjectName(QStringLiteral("MainPal"));
    m_grid->setToolTip(tr("Main palette: click a cell, or move with the arrow keys and press Space"));
    m_grid->setAccessibleName(tr("Main palette"));
    paletteColumn->addWidget(m_grid);
    paletteColumn->addStretch();
    choosers->addLayout(paletteColumn);
    m_field = new HueSaturationField(this);
    m_field->setObjectName(QStringLiteral("sColorField"));
    m_field->setToolTip(tr("Hue from left to right, saturation from bottom to top"));
    m_field->setAccessibleName(tr("Hue and saturation"));
    choosers->addWidget(m_field, 1);
    m_bar = new BrightnessBar(this);
    m_bar->setObjectName(QStringLiteral("sBrightnessBar"));
    m_bar->setToolTip(tr("Brightness"));
    m_bar->setAccessibleName(tr("Brightness"));
    choosers->addWidget(m_bar);
    top->addLayout(choosers);

    // The boxes: hue/saturation/brightness, red/green/blue and cyan/magenta/yellow/black.
    auto *values = new QHBoxLayout;
    auto *boxes = new QGridLayout;
    boxes->setHorizontalSpacing(6);
    // Puts a label, its box and an optional percent sign in neighbouring grid columns. The cyan
    // box, placed at column 4, has its label in column 4, the box in 5 and the sign in 6. The
    // buddy link lets a label's shortcut key reach its box.
    const auto place = [&](QSpinBox *box, const QString &label, int row, int column, bool percent = false) {
        auto *l = new QLabel(label, this);
        l->setBuddy(box);
        boxes->addWidget(l, row, column, Qt::AlignRight);
        boxes->addWidget(box, row, column + 1);
        if (percent)
            boxes->addWidget(new QLabel(QStringLiteral("%"), this), row, column + 2);
    };
    m_h = addBox("sHEdit", tr("Hue"), tr("Hue, 0 to 360 degrees"), 360, this);
    m_s = addBox("sSEdit", tr("Saturation"), tr("Saturation, 0 to 100"), 100, this);
    m_v = addBox("sVEdit", tr("Brightness"), tr("Brightness, 0 to 100"), 100, this);
    m_r = addBox("sREdit", tr("Red"), tr("Red, 0 to 255"), 255, this);
    m_g = addBox("sGEdit", tr("Green"), tr("Green, 0 to 255"), 255, this);
    m_b = addBox("sBEdit", tr("Blue"), tr("Blue, 0 to 255"), 255, this);
    m_c = addBox("sCEdit", tr("Cyan"), tr("Cyan coverage in percent"), 100, this);
    m_m = addBox("sMEdit", tr("Magenta"), tr("Magenta coverage in percent"), 100, this);
    m_y = addBox("sYEdit", tr("Yellow"), tr("Yellow coverage in percent"), 100, this);
    m_k = addBox("sKEdit", tr("Black"), tr("Black coverage in percent"), 100, this);
    place(m_h, tr("H :"), 0, 0);
    place(m_s, tr("S :"), 1, 0);
    place(m_v, tr("V :"), 2, 0);
    place(m_r, tr("R :"), 0, 2);
    place(m_g, tr("G :"), 1, 2);
    place(m_b, tr("B :"), 2, 2);
    place(m_c, tr("C :"), 0, 4, true);
    place(m_m, tr("M :"), 1, 4, true);
    place(m_y, tr("Y :"), 2, 4, true);
    place(m_k, tr("K :"), 3, 4, true);
    boxes->setColumnMinimumWidth(2, 24);
    boxes->setColumnMinimumWidth(4, 24);

    m_hex = new QLineEdit(this);
    m_hex->setObjectName(QStringLiteral("sEditHex"));
    m_hex->setToolTip(tr("The colour as six hexadecimal digits: red, green, blue"));
    m_hex->setAccessibleName(tr("Hexadecimal colour"));
    m_hex->setMaxLength(6);
    // Zero to six digits are accepted so that a half-typed value can stand in the field; whether
    // it is a colour yet is decided by colorFromHex in the edit handler.
    m_hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), m_hex));
    m_hex->setMaximumWidth(80);
    m_decimal = new QLineEdit(this);
    m_decimal->setObjectName(QStringLiteral("sEditDec"));
    m_decimal->setReadOnly(true);
    m_decimal->setToolTip(tr("The colour as one decimal number"));
    m_decimal->setAccessibleName(tr("Decimal colour value"));
    m_decimal->setMaximumWidth(80);
    auto *hexLabel = new QLabel(tr("Hex :"), this);
    hexLabel->setBuddy(m_hex);
    auto *decLabel = new QLabel(tr("Decimal :"), this);
    decLabel->setBuddy(m_decimal);
    boxes->addWidget(hexLabel, 3, 0, Qt::AlignRight);
    boxes->addWidget(m_hex, 3, 1);
    boxes->addWidget(decLabel, 3, 2, Qt::AlignRight);
    boxes->addWidget(m_decimal, 3, 3);
    values->addLayout(boxes);
    values->addSpacing(12);

    // The chosen colour beside the one the dialog opened with.
    auto *swatches = new QVBoxLayout;
    const auto swatch = [&](const char *name, const QString &tip) {
        auto *f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setToolTip(tip);
        f->setAccessibleName(tip);
        f->setMinimumSize(64, 28);
        swatches->addWidget(f);
        return f;
    };
    m_selected = swatch("sSelectedColor", tr("Selected colour"));
    m_original = swatch("sOriginalColor", tr("Original colour"));
    // Painted once here and not touched by commonUpdate, so it keeps showing the starting colour
    // while the other swatch follows the edits.
    m_original->setStyleSheet(swatchStyle(resolveColor(initial)));
    swatches->addStretch();
    values->addLayout(swatches);
    top->addLayout(values);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("sOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Ok)->setToolTip(tr("Take the selected colour"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("sCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setToolTip(tr("Keep the colour as it was"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ColorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ColorDialog::reject);
    top->addWidget(buttons);

    // Every box tells the common update where the change came from.
    const auto hsvBoxes = [this] {
        if (!m_busy)
            hsvEdited(ColorSource::HsvBoxes, {m_h->value(), m_s->value(), m_v->value()});
    };
    for (QSpinBox *box : {m_h, m_s, m_v})
        connect(box, &QSpinBox::valueChanged, this, hsvBoxes);
    const auto rgbBoxes = [this] {
        if (!m_busy)
            commonUpdate(
                rgbColor(std::uint32_t(m_r->value()), std::uint32_t(m_g->value()), std::uint32_t(m_b->value())),
                ColorSource::RgbBoxes);
    };
    for (QSpinBox *box : {m_r, m_g, m_b})
        connect(box, &QSpinBox::valueChanged, this, rgbBoxes);
    for (QSpinBox *box : {m_c, m_m, m_y, m_k})
        connect(box, &QSpinBox::valueChanged, this, [this] { cmykEdited(); });
    // Uses textEdited, which the line edit sends for user input but not for setText. Neither the
    // upper-case rewrite below nor the refresh in commonUpdate can therefore start this handler
    // again.
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_busy)
            return;
        if (text != text.toUpper()) {
            // Calling setText moves the cursor to the end, so the position is saved and put back;
            // otherwise typing in the middle of the value would jump.
            const int at = m_hex->cursorPosition();
            m_hex->setText(text.toUpper());
            m_hex->setCursorPosition(at);
        }
        // Text that gives no colour is left in the field, and the dialog keeps its current colour
        // until the text becomes valid.
        if (const auto c = colorFromHex(text))
            commonUpdate(*c, ColorSource::HexBox);
    });
    // The field knows just hue and saturation, so brightness is taken from m_hsv. The bar's
    // handler does the reverse and takes hue and saturation from there.
    connect(m_field, &HueSaturationField::valuesChosen, this, [this](int h, int s) {
        if (!m_busy)
            hsvEdited(ColorSource::Field, {h, s, m_hsv.v});
    });
    connect(m_bar, &BrightnessBar::brightnessChosen, this, [this](int v) {
        if (!m_busy)
            hsvEdited(ColorSource::BrightnessBar, {m_hsv.h, m_hsv.s, v});
    });
    connect(m_grid, &PaletteGrid::cellPicked, this, [this](int index) {
        // The mask drops the top byte of the stored cell, leaving the three colour bytes. Reading
        // the cell again from the grid means the signal needs to carry no more than the index.
        if (!m_busy)
            commonUpdate(colorFromValue(m_grid->cells()[std::size_t(index)] & 0x00FFFFFFu), ColorSource::Palette);
    });

    for (const std::string &name : paletteNames(m_setup.paletteFolder))
        m_palettes->addItem(QString::fromStdString(name));
    std::vector<std::string> names;
    for (int i = 0; i < m_palettes->count(); ++i)
        names.push_back(m_palettes->itemText(i).toStdString());
    // The choice is made from the names actually found in the folder together with the remembered
    // one. If the result is not in the list, findText gives -1 and the combo box has no current
    // entry.
    const QString shown = QString::fromStdString(paletteToShow(names, remembered().toStdString()));
    m_palettes->setCurrentIndex(m_palettes->findText(shown));
    // Loaded by hand because the signal is connected one line later; connecting it before the
    // index was set could read the same palette twice.
    loadPalette(shown);
    connect(m_palettes, &QComboBox::currentTextChanged, this, &ColorDialog::loadPalette);

    // Runs last, and as a source outside the HSV controls, so m_hsv is derived from the initial
    // colour and the boxes get their first values.
    commonUpdate(resolveColor(initial), ColorSource::Opening);
}

QSpinBox *ColorDialog::addBox(const char *name, const QString &label, const QString &tip, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    box->setAccessibleName(label);
    box->setToolTip(tip);
    // Keeps the normal tip on the box itself. setCmykUnavailable replaces the visible tip with the
    // reason, and refreshCmyk restores it from this property.
    box->setProperty("vellora_tip", tip);
    box->setMinimumWidth(56);
    return box;
}

// The colour is resolved first because commonUpdate splits it straight into red, green and blue.
void ColorDialog::setColor(Color color, ColorSource source) { commonUpdate(resolveColor(color), source); }

void ColorDialog::loadPalette(const QString &name)
{
    PaletteCells cells;
    // White is the fallback for each way of having no palette: an empty name, no folder, or a
    // failed read. When readPaletteFile throws, the assignment does not happen and the white cells
    // remain.
    cells.fill(0x00FFFFFF);
    if (!name.isEmpty() && !m_setup.paletteFolder.empty()) {
        try {
            cells = readPaletteFile(m_setup.paletteFolder / (name.toStdString() + ".pal"));
        } catch (const std::exception &) {
            // An unreadable palette shows as a white one, like a missing one.
        }
    }
    // The selection is a cell index, so it would mark an unrelated colour in the new palette. The
    // dialog's current colour is not changed by switching palettes.
    m_grid->clearSelection();
    m_grid->setCells(cells);
}

// The palette name is stored here and not on a palette change, so a cancelled dialog leaves the
// remembered name as it was.
void ColorDialog::accept()
{
    remembered() = m_palettes->currentText();
    QDialog::accept();
}

// Stores the HSV values before the update, since commonUpdate does not derive them for these
// sources. Going through RGB would lose information: hue 200 with saturation 0 and brightness 50
// is a plain grey, from which 200 cannot be recovered.
void ColorDialog::hsvEdited(ColorSource source, HsvValue hsv)
{
    m_hsv = hsv;
    const RgbValue rgb = hsvToRgb(hsv);
    commonUpdate(rgbColor(std::uint32_t(rgb.r), std::uint32_t(rgb.g), std::uint32_t(rgb.b)), source);
}

// Takes a resolved colour. The swatch, field and bar are refreshed for each source, while
// groupsToRefresh decides which boxes are rewritten, so the one being typed in is not disturbed by
// rounding.
void ColorDialog::commonUpdate(Color color, ColorSource source)
{
    // Must come before the first setValue, because a spin box sends valueChanged at once, from
    // inside that call.
    const BusyGuard busy(m_busy);
    m_color = color;
    const RgbValue rgb{int(redOf(color)), int(greenOf(color)), int(blueOf(color))};
    // For other sources the HSV values come from the colour, with gaps filled from the old ones.
    // If m_hsv is 210, 40, 80 and the new colour derives to 0, 0, 0, the result is 210, 40, 0: hue
    // and saturation survive, so raising the brightness again brings back the same tint.
    if (source != ColorSource::HsvBoxes && source != ColorSource::Field && source != ColorSource::BrightnessBar) {
        const HsvValue derived = rgbToHsv(rgb);
        // Grey has no hue of its own: the field keeps the one it showed.
        m_hsv = {derived.s == 0 ? m_hsv.h : derived.h, derived.v == 0 ? m_hsv.s : derived.s, derived.v};
    }
    m_selected->setStyleSheet(swatchStyle(color));
    // These setters repaint without sending a signal, so updating the control that caused the
    // change does not loop back.
    m_field->setValues(m_hsv.h, m_hsv.s);
    m_bar->setValues(m_hsv.h, m_hsv.s, m_hsv.v);
    const unsigned groups = groupsToRefresh(source);
    if (groups & cgHsv) {
        m_h->setValue(m_hsv.h);
        m_s->setValue(m_hsv.s);
        m_v->setValue(m_hsv.v);
    }
    if (groups & cgRgb) {
        m_r->setValue(rgb.r);
        m_g->setValue(rgb.g);
        m_b->setValue(rgb.b);
    }
    if (groups & cgDecimal)
        m_decimal->setText(QString::number(colorValue(color)));
    if (groups & cgHex)
        m_hex->setText(colorHex(color));
    // Works from m_color, which is already the new colour at this point.
    if (groups & cgCmyk)
        refreshCmyk();
    if (clearsPaletteSelection(source))
        m_grid->clearSelection();
}

// Serves both failures, no profiles chosen and profiles that do not open. The boxes stay disabled
// until refreshCmyk next succeeds, so a later colour change from another control can bring them
// back.
void ColorDialog::setCmykUnavailable(const QString &why)
{
    const BusyGuard busy(m_busy);
    for (QSpinBox *box : {m_c, m_m, m_y, m_k}) {
        // The value below the range shows as a blank.
        box->setSpecialValueText(QStringLiteral(" "));
        // The minimum has to drop before the value is set, or -1 would be clamped to 0. A spin box
        // shows its special text at the minimum, and the text is a space because an empty one
        // switches the feature off.
        box->setMinimum(-1);
        box->setValue(-1);
        box->setEnabled(false);
        box->setToolTip(why);
    }
}

std::optional<ProofSettings> ColorDialog::conversionSettings()
{
    // The callback is asked on each conversion instead of once, so a profile change is picked up
    // by the next one. An unset callback is tested first, since calling an empty std::function
    // throws.
    std::optional<ProofSettings> settings = m_setup.proofSettings ? m_setup.proofSettings() : std::nullopt;
    if (!settings)
        setCmykUnavailable(tr("No colour profiles are chosen on the CMYK tab of the main window"));
    return settings;
}

void ColorDialog::conversionFailed()
{
    setCmykUnavailable(tr("The colour profiles chosen on the CMYK tab cannot be opened"));
}

// Converts the current colour and fills the four boxes, or leaves them blank and disabled when
// there are no settings or the conversion fails.
void ColorDialog::refreshCmyk()
{
    const std::optional<ProofSettings> settings = conversionSettings();
    if (!settings)
        return;
    const std::optional<CmykPercent> cmyk = rgbToCmyk(
        *settings, {std::uint8_t(redOf(m_color)), std::uint8_t(greenOf(m_color)), std::uint8_t(blueOf(m_color))});
    if (!cmyk) {
        conversionFailed();
        return;
    }
    // Needed even apart from the caller's guard: raising the minimum from -1 to 0 already changes
    // the value and sends valueChanged, which would start cmykEdited with half-filled boxes.
    const BusyGuard busy(m_busy);
    // The order must match the box list in the loop below.
    const int values[4] = {cmyk->c, cmyk->m, cmyk->y, cmyk->k};
    int i = 0;
    for (QSpinBox *box : {m_c, m_m, m_y, m_k}) {
        box->setMinimum(0);
        // Without this reset, a real value of 0 would sit at the minimum and still show as a
        // blank.
        box->setSpecialValueText(QString());
        box->setEnabled(true);
        box->setToolTip(box->property("vellora_tip").toString());
        box->setValue(values[i++]);
    }
}

// Turns the four percentages into RGB through the profiles. If that is impossible, the boxes are
// blanked and the method returns before commonUpdate, so the dialog's colour stays what it was.
void ColorDialog::cmykEdited()
{
    if (m_busy)
        return;
    const std::optional<ProofSettings> settings = conversionSettings();
    if (!settings)
        return;
    const std::optional<Rgb8> rgb = cmykToRgb(*settings, {m_c->value(), m_m->value(), m_y->value(), m_k->value()});
    if (!rgb) {
        conversionFailed();
        return;
    }
    commonUpdate(rgbColor((*rgb)[0], (*rgb)[1], (*rgb)[2]), ColorSource::CmykBoxes);
}

} // namespace vellora

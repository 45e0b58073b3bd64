// The colour dialog in real widgets on the offscreen platform, converting through real ICC
// profiles, and the colour buttons that open it.
#include "color/cmyk_values.h"
#include "color/palette_file.h"
#include "config/language_file.h"
#include "model/document.h"
#include "print/paper_database.h"
#include "print/paper_files.h"
#include "shell/color/color_dialog.h"
#include "shell/color/color_widgets.h"
#include "shell/mainwindow/main_window.h"
#include "shell/panels/color_panel.h"
#include "shell/print/print_preview_window.h"
#include "shell/qt_environment.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vellora {
namespace {

namespace fs = std::filesystem;

// The expected colours are worked out by converting through these two files, so both must be
// installed at these paths.
constexpr const char *kSrgb = "/usr/share/color/icc/colord/sRGB.icc";
constexpr const char *kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Looks through all descendants, not just direct children. A missing widget is reported by name
// but null is still returned, because a fatal ASSERT works only in functions that return void.
template <class T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

struct ColorDialogFixture : ::testing::Test {
    test::TempDir dir;
    // RGB profile, CMYK profile, intent, black point compensation. Tests change this member to
    // change what later conversions use.
    ProofSettings proof{kSrgb, kCmyk, piPerceptual, false};
    int conversions = 0; // how often the dialog asked for the settings
    ColorDialogSetup setup;

    void SetUp() override
    {
        application();
        // The remembered palette is shared by all dialogs in the process, so it is cleared to keep
        // one test's choice out of the next.
        ColorDialog::setRememberedPalette(QString());
        fs::create_directories(dir.path() / "palettes");
        setup.paletteFolder = dir.path() / "palettes";
        // Gives a copy of the current `proof` on each call and counts the calls. The lambda holds
        // `this`, so a setup carrying it must not be used after the fixture is gone.
        setup.proofSettings = [this] {
            ++conversions;
            return std::optional<ProofSettings>(proof);
        };
    }
    // The shared setup may hold the lambda that refers to this fixture, so it is emptied before
    // the fixture is destroyed.
    void TearDown() override { ColorDialog::setSetup({}); }

    // The colours are in the window system's order, red in the low byte: 0x0000FF is pure red. The
    // file name without ".pal" is the name the dialog lists.
    void writePalette(const std::string &name, const std::vector<std::uint32_t> &colors)
    {
        test::writeFile((setup.paletteFolder / (name + ".pal")).string(), paletteText(colors));
    }

    static Rgb8 rgbOf(Color c) { return {std::uint8_t(redOf(c)), std::uint8_t(greenOf(c)), std::uint8_t(blueOf(c))}; }

    // What the boxes of each group show.
    struct Shown {
        HsvValue hsv;
        RgbValue rgb;
        QString hex, decimal;
        CmykPercent cmyk;
    };
    // Reads the widgets, not the dialog's colour, so a group that was not refreshed shows up as a
    // difference.
    static Shown shown(ColorDialog &d)
    {
        const auto v = [&d](const char *name) { return child<QSpinBox>(&d, name)->value(); };
        return {{v("sHEdit"), v("sSEdit"), v("sVEdit")},
                {v("sREdit"), v("sGEdit"), v("sBEdit")},
                child<QLineEdit>(&d, "sEditHex")->text(),
                child<QLineEdit>(&d, "sEditDec")->text(),
                {v("sCEdit"), v("sMEdit"), v("sYEdit"), v("sKEdit")}};
    }
};

TEST_F(ColorDialogFixture, FullBlackShowsTheProfilesBlackAndKeepsTheTypedPercentages)
{
    // Three pairs of intent and black point compensation, each with its own expected black.
    for (const auto &[intent, blackPoint] : {std::pair{0, false}, {1, true}, {3, false}}) {
        proof.intent = intent;
        proof.blackPointCompensation = blackPoint;
        // Worked out after `proof` was changed, so it belongs to this round's settings. The limit
        // below, 270 for the sum, means an average under 90 per channel: still dark, but not
        // required to be zero.
        const Rgb8 black = *cmykToRgb(proof, {0, 0, 0, 100});
        // Not pure black: the press's black is what the profiles say it is.
        EXPECT_LT(int(black[0]) + black[1] + black[2], 3 * 90);
        ColorDialog d(setup, rgbColor(255, 255, 255));
        child<QSpinBox>(&d, "sCEdit")->setValue(0);
        child<QSpinBox>(&d, "sMEdit")->setValue(0);
        child<QSpinBox>(&d, "sYEdit")->setValue(0);
        // Black goes in last, so the final conversion sees all four values together: 0, 0, 0, 100.
        child<QSpinBox>(&d, "sKEdit")->setValue(100);
        const Color expected = rgbColor(black[0], black[1], black[2]);
        EXPECT_EQ(d.color(), expected) << intent;
        const Shown s = shown(d);
        EXPECT_EQ(s.rgb, (RgbValue{black[0], black[1], black[2]}));
        EXPECT_EQ(s.hex, colorHex(expected));
        EXPECT_EQ(s.decimal, QString::number(colorValue(expected)));
        EXPECT_EQ(s.hsv, rgbToHsv(s.rgb));
        EXPECT_EQ(s.cmyk, (CmykPercent{0, 0, 0, 100})) << "the CMYK boxes keep what was typed";
    }
}

TEST_F(ColorDialogFixture, PaletteFillsItsCellsAndWhitePickedShowsTheRoundedCmyk)
{
    // Ten lines in the window system's order: the last two digits are red.
    std::vector<std::uint32_t> ten;
    // Gives 0x10, 0x20 and so on up to 0xA0. All of them fit in the low byte, so they are shades
    // of red, and none equals the white of the filler cells.
    for (std::uint32_t i = 0; i < 10; ++i)
        ten.push_back(0x000010u * (i + 1));
    writePalette("Ten", ten);
    // Set before the dialog is built, since its constructor picks the palette to open with.
    ColorDialog::setRememberedPalette(QStringLiteral("Ten"));
    ColorDialog d(setup, rgbColor(0, 0, 0));
    EXPECT_EQ(child<QComboBox>(&d, "scpal")->currentText(), QStringLiteral("Ten"));
    auto *grid = child<PaletteGrid>(&d, "MainPal");
    // 17 cells at 9 pixels, less 1, plus 2: 154 pixels each way.
    EXPECT_EQ(grid->size(), QSize(17 * 9 - 1 + 2, 17 * 9 - 1 + 2));
    const PaletteCells &cells = grid->cells();
    EXPECT_TRUE(std::equal(ten.begin(), ten.end(), cells.begin()));
    // 17 * 17 = 289 cells; the ten colours leave 279 to be filled with white.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0x00FFFFFFu), 279);

    // A cell gives its colour as red = the low byte.
    grid->pick(2);
    // Cell 2 is the third colour, 0x000030. Read in the opposite byte order it would be blue.
    EXPECT_EQ(d.color(), rgbColor(0x30, 0, 0));
    // The last cell is one of the white fillers.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(kPaletteCells - 1).center());
    EXPECT_EQ(grid->selected(), kPaletteCells - 1);
    EXPECT_EQ(d.color(), rgbColor(255, 255, 255));
    // Converted directly through the same settings, as a reference for what the boxes show.
    const CmykPercent white = *rgbToCmyk(proof, {255, 255, 255});
    EXPECT_EQ(shown(d).cmyk, white);
    for (int v : {white.c, white.m, white.y, white.k})
        EXPECT_TRUE(v >= 0 && v <= 100);
    EXPECT_EQ(shown(d).rgb, (RgbValue{255, 255, 255}));

    // A change from anywhere else clears the cell's selection.
    child<QSpinBox>(&d, "sREdit")->setValue(200);
    // -1 means that no cell is selected. The colour is now (200, 255, 255), which no longer
    // matches the white cell.
    EXPECT_EQ(grid->selected(), -1);

    // The keyboard goes on from the last cell picked: up a row, left a cell, Space picks it;
    // the edges hold.
    grid->setFocus();
    // The walk starts at cell 288, the bottom right corner. Right and Down have nowhere to go and
    // must not wrap, Up gives 271 and Left 270.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->selected(), kPaletteCells - 1 - kPaletteColumns - 1);
    // Cell 270 is a white filler too. The colour was (200, 255, 255) before, so white here shows
    // that Space really picked the cell.
    EXPECT_EQ(d.color(), rgbColor(255, 255, 255));
    EXPECT_FALSE(grid->accessibleDescription().isEmpty());
}

TEST_F(ColorDialogFixture, EditingOneGroupRefreshesTheOthersAndNotItself)
{
    const Color start = rgbColor(10, 20, 30);
    // A case either sets spin boxes or types a hexadecimal value; `hex` is null for the former and
    // `boxes` is empty for the latter.
    const struct Case {
        const char *what;
        std::vector<std::pair<const char *, int>> boxes;
        const char *hex;
    } cases[] = {
        // A dark colour: its hue/saturation/brightness coming back from RGB would differ.
        {"hsv", {{"sHEdit", 200}, {"sSEdit", 37}, {"sVEdit", 3}}, nullptr},
        {"rgb", {{"sREdit", 12}, {"sGEdit", 200}, {"sBEdit", 90}}, nullptr},
        {"hex", {}, "3c9De2"},
        {"cmyk", {{"sCEdit", 20}, {"sMEdit", 40}, {"sYEdit", 60}, {"sKEdit", 10}}, nullptr},
    };
    // Each case gets a fresh dialog, so all start from the same colour and no typed value is
    // carried over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ColorDialog d(setup, start);
        // The boxes are set one after another, and each is a change of its own. The group must
        // keep the values already entered, or the later ones would combine with rounded numbers
        // instead.
        for (const auto &[name, value] : c.boxes)
            child<QSpinBox>(&d, name)->setValue(value);
        if (c.hex) {
            auto *hex = child<QLineEdit>(&d, "sEditHex");
            // Emptied first, so the six typed digits make up the whole value instead of joining
            // the old one.
            hex->clear();
            hex->setFocus();
            QTest::keyClicks(hex, QString::fromLatin1(c.hex));
            EXPECT_EQ(hex->text(), QStringLiteral("3C9DE2")) << "upper-case digits";
        }
        const Shown s = shown(d);
        const Color now = d.color();
        EXPECT_NE(now, start);
        // The reference for the other groups is the dialog's resulting colour, so they are checked
        // against one common value.
        const RgbValue rgb{int(redOf(now)), int(greenOf(now)), int(blueOf(now))};
        EXPECT_EQ(s.rgb, rgb);
        EXPECT_EQ(s.hex, colorHex(now));
        EXPECT_EQ(s.decimal, QString::number(colorValue(now)));
        // The typed 200, 37, 3 must stay. So close to black the RGB channels have few distinct
        // steps, and converting back gives another triple; the second check makes sure of that, or
        // the first would prove nothing.
        if (std::string_view(c.what) == "hsv") {
            EXPECT_EQ(s.hsv, (HsvValue{200, 37, 3}));
            EXPECT_NE(rgbToHsv(rgb), s.hsv) << "the case must tell a refreshed group from a kept one";
            EXPECT_EQ(rgb, hsvToRgb({200, 37, 3}));
        } else {
            EXPECT_EQ(s.hsv, rgbToHsv(rgb));
        }
        // As with HSV, the edited group keeps its numbers while RGB follows from them. In the
        // other cases CMYK is converted from the new colour instead.
        if (std::string_view(c.what) == "cmyk") {
            EXPECT_EQ(s.cmyk, (CmykPercent{20, 40, 60, 10}));
            const Rgb8 expected = *cmykToRgb(proof, {20, 40, 60, 10});
            EXPECT_EQ(rgb, (RgbValue{expected[0], expected[1], expected[2]}));
        } else {
            EXPECT_EQ(s.cmyk, *rgbToCmyk(proof, rgbOf(now)));
        }
        if (std::string_view(c.what) == "rgb") {
            EXPECT_EQ(now, rgbColor(12, 200, 90));
        }
        if (c.hex) {
            EXPECT_EQ(now, rgbColor(0x3C, 0x9D, 0xE2));
        }
    }
}

TEST_F(ColorDialogFixture, FillingTheBoxesTriggersNoFurtherChanges)
{
    // Each change converts once: filling the other boxes must not run their own handlers.
    const struct Case {
        const char *box;
        int value;
    } cases[] = {{"sREdit", 99}, {"sHEdit", 120}, {"sKEdit", 50}, {"sCEdit", 70}};
    for (const Case &c : cases) {
        ColorDialog d(setup, rgbColor(40, 80, 120));
        // One box from the RGB group and one from the CMYK group are watched for signals set off
        // by being filled.
        QSignalSpy red(child<QSpinBox>(&d, "sREdit"), &QSpinBox::valueChanged);
        QSignalSpy cyan(child<QSpinBox>(&d, "sCEdit"), &QSpinBox::valueChanged);
        // Reset after construction, because opening the dialog already converts once to fill the
        // CMYK boxes.
        conversions = 0;
        child<QSpinBox>(&d, c.box)->setValue(c.value);
        // Exactly one: zero would mean the change was not converted, two that a filled box started
        // another round.
        EXPECT_EQ(conversions, 1) << c.box;
        // At most one, not exactly one: the box being edited signals its own change, while a box
        // filled by the dialog may stay silent.
        EXPECT_LE(red.count(), 1) << c.box;
        EXPECT_LE(cyan.count(), 1) << c.box;
    }
    // The colour field and the brightness bar count as changes of their own.
    ColorDialog d(setup, rgbColor(40, 80, 120));
    auto *field = child<HueSaturationField>(&d, "sColorField");
    // The dialog is shown before the field is given the focus, which a hidden window's child would
    // not actually hold.
    d.show();
    conversions = 0;
    field->setFocus();
    // The colour (40, 80, 120) has hue 60 * (4 + (40 - 80) / 80) = 210, and Shift with the arrow
    // moves it by 10 to 220.
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(child<QSpinBox>(&d, "sHEdit")->value(), 220);
    auto *bar = child<BrightnessBar>(&d, "sBrightnessBar");
    // End takes the brightness to 0. Black has equal channels and so no hue of its own; one worked
    // out again from RGB would lose the 220.
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(d.color(), rgbColor(0, 0, 0));
    EXPECT_EQ(child<QSpinBox>(&d, "sVEdit")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&d, "sHEdit")->value(), 220) << "black keeps the field's hue";
}

TEST_F(ColorDialogFixture, TheChosenPaletteIsRememberedOnlyThroughOk)
{
    // Each palette starts with a different colour, so the first cell tells which file was really
    // loaded. The default sits between the other two by name, so opening the first or last entry
    // would not pass for it.
    writePalette("Alpha", {0x0000FF});
    writePalette("HuesAndBrightnesses", {0x00FF00});
    writePalette("Zeta", {0xFF0000});
    // Built anew each time, so a choice can reach the next dialog only through the remembered
    // name. It is returned by pointer because a QDialog can be neither copied nor moved.
    const auto open = [this] { return std::make_unique<ColorDialog>(setup, rgbColor(1, 2, 3)); };
    // The steps build on each other: what one leaves remembered is what the next starts from, so
    // their order matters.
    const struct Step {
        const char *choose; // nullptr: leave the list as it opens
        bool ok;
        const char *opens; // the palette the next dialog shows
    } steps[] = {
        {nullptr, true, "HuesAndBrightnesses"},
        {"Zeta", false, "HuesAndBrightnesses"},
        {"Zeta", true, "Zeta"},
        {"Alpha", false, "Zeta"},
        {"Alpha", true, "Alpha"},
    };
    // For example, Zeta chosen and cancelled still opens the default; chosen with OK it opens
    // Zeta, and Alpha cancelled after that leaves Zeta in place.
    for (const Step &step : steps) {
        auto d = open();
        if (step.choose)
            child<QComboBox>(d.get(), "scpal")->setCurrentText(QString::fromLatin1(step.choose));
        if (step.ok)
            d->accept();
        else
            d->reject();
        // This second dialog is only looked at and is destroyed without OK, so it does not alter
        // the remembered name.
        auto next = open();
        auto *list = child<QComboBox>(next.get(), "scpal");
        EXPECT_EQ(list->currentText(), QString::fromLatin1(step.opens));
        // The colour is copied out within the statement, as the list that was read is a temporary.
        const std::uint32_t first = *readPaletteFile(setup.paletteFolder / (std::string(step.opens) + ".pal")).begin();
        EXPECT_EQ(child<PaletteGrid>(next.get(), "MainPal")->cells()[0], first);
    }
    // A remembered palette whose file went away gives way to the default.
    fs::remove(setup.paletteFolder / "Alpha.pal");
    // Alpha was the last one remembered, so its missing file is the case tested. The temporary
    // dialog lives until the end of the statement, long enough for its list to be read.
    EXPECT_EQ(child<QComboBox>(open().get(), "scpal")->currentText(), QStringLiteral("HuesAndBrightnesses"));
    // The shipped palettes hold the default.
    const auto shipped = paletteNames(fs::path(VELLORA_RESOURCES_DIR) / "palettes");
    EXPECT_NE(std::find(shipped.begin(), shipped.end(), "HuesAndBrightnesses"), shipped.end());
}

TEST_F(ColorDialogFixture, MissingPalettesAndProfilesLeaveTheDialogUsable)
{
    // This folder is not created, so there are no palettes to list and the grid has white cells
    // only.
    setup.paletteFolder = dir.path() / "absent";
    struct Case {
        const char *what;
        std::optional<ProofSettings> settings;
    };
    // The case without settings comes first, because the hints of the two failing ones are
    // compared with its hint. The swapped case uses files that exist but are of the wrong kind for
    // their place.
    const Case cases[] = {
        {"no profile chosen", std::nullopt},
        {"profile gone", ProofSettings{kSrgb, dir.file("gone.icc"), piPerceptual, false}},
        {"profiles swapped", ProofSettings{kCmyk, kSrgb, piPerceptual, false}},
    };
    QString previousTip;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Refers to the loop's case, which outlives the dialog built below; the function is
        // replaced in the next round and again after the loop.
        setup.proofSettings = [&c] { return c.settings; };
        ColorDialog d(setup, rgbColor(200, 100, 50));
        auto *list = child<QComboBox>(&d, "scpal");
        EXPECT_EQ(list->count(), 0);
        const PaletteCells &cells = child<PaletteGrid>(&d, "MainPal")->cells();
        EXPECT_EQ(std::count(cells.begin(), cells.end(), 0x00FFFFFFu), kPaletteCells);
        for (const char *name : {"sCEdit", "sMEdit", "sYEdit", "sKEdit"}) {
            auto *box = child<QSpinBox>(&d, name);
            EXPECT_FALSE(box->isEnabled());
            // Blank rather than 0, which would read as a real percentage. Spaces are allowed,
            // since QSpinBox takes an empty special text to mean that none is set.
            EXPECT_TRUE(box->text().trimmed().isEmpty()) << box->text().toStdString();
            EXPECT_FALSE(box->toolTip().isEmpty());
        }
        // The other boxes still work.
        child<QSpinBox>(&d, "sGEdit")->setValue(255);
        // Only green was changed: 200, 255, 50 is C8, FF, 32 in the hexadecimal box.
        EXPECT_EQ(d.color(), rgbColor(200, 255, 50));
        EXPECT_EQ(child<QLineEdit>(&d, "sEditHex")->text(), QStringLiteral("C8FF32"));
        d.accept();
        // OK with an empty list must not store a name. Accepting only closes the dialog, so its
        // boxes can still be read below.
        EXPECT_TRUE(ColorDialog::rememberedPalette().isEmpty());
        const QString tip = child<QSpinBox>(&d, "sKEdit")->toolTip();
        if (!c.settings)
            previousTip = tip;
        else
            EXPECT_NE(tip, previousTip) << "the hint tells a missing choice from a failing profile";
    }
    // With profiles again the boxes come back.
    setup.proofSettings = [this] { return std::optional<ProofSettings>(proof); };
    // A new dialog, built after the settings were restored, has to enable the boxes and fill them.
    ColorDialog d(setup, rgbColor(200, 100, 50));
    EXPECT_TRUE(child<QSpinBox>(&d, "sKEdit")->isEnabled());
    EXPECT_EQ(shown(d).cmyk, *rgbToCmyk(proof, {200, 100, 50}));
}

// Answers the next colour dialog: types the hexadecimal value and presses OK, or Cancel.
void answerColorDialog(const QString &hex, bool ok, bool *seen)
{
    // Must be called before the click that opens the dialog, since the click returns only once the
    // dialog is closed. The timer then fires in the dialog's event loop. By that time this
    // function has returned, so the value and the choice are captured by copy, and `seen` must
    // point to something that lives on in the test.
    QTimer::singleShot(0, [hex, ok, seen] {
        auto *d = qobject_cast<ColorDialog *>(QApplication::activeModalWidget());
        // Without a colour dialog on top nothing is pressed and `seen` stays false, which the
        // caller checks.
        if (!d)
            return;
        *seen = d->objectName() == QStringLiteral("TsColorDialogForm") && d->windowTitle() == QStringLiteral("Color");
        auto *box = d->findChild<QLineEdit *>(QStringLiteral("sEditHex"));
        // Selected so that the typed digits replace the old value.
        box->selectAll();
        QTest::keyClicks(box, hex);
        // The value is typed before either button is pressed, so Cancel is tested with a changed
        // colour to throw away.
        QTest::mouseClick(d->findChild<QPushButton *>(ok ? QStringLiteral("sOK") : QStringLiteral("sCancel")),
                          Qt::LeftButton);
    });
}

TEST_F(ColorDialogFixture, ColourButtonsOpenTheDialogOkTakesTheColourCancelNothing)
{
    writePalette("Zeta", {0xFF0000});
    // The panel and the preview open their dialogs themselves, so the setup reaches these through
    // the shared one.
    ColorDialog::setSetup(setup);
    ColorPanel panel(QStringLiteral("sFill"), QStringLiteral("Fill colour"));
    panel.setColor(rgbColor(1, 2, 3));
    QSignalSpy chosen(&panel, &ColorPanel::colorChosen);
    auto *field = child<QToolButton>(&panel, "sFillField");
    bool seen = false;
    answerColorDialog(QStringLiteral("A1B2C3"), false, &seen);
    field->click();
    EXPECT_TRUE(seen);
    // Cancel sends no signal at all, not one with the old colour.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(panel.color(), rgbColor(1, 2, 3));
    seen = false;
    answerColorDialog(QStringLiteral("A1B2C3"), true, &seen);
    field->click();
    EXPECT_TRUE(seen);
    // Fatal, because the next line reads the first signal's argument and needs it to exist.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<Color>(), rgbColor(0xA1, 0xB2, 0xC3));
    EXPECT_EQ(panel.color(), rgbColor(0xA1, 0xB2, 0xC3));

    // The print preview's cut-mark colour.
    Document card;
    card.setDefaultPageWidth(85);
    card.setDefaultPageHeight(55);
    card.setPageCount(1);
    CardSetup cardSetup;
    // The database is opened from a copy in the temporary folder, which keeps the shipped file out
    // of the test.
    fs::copy_file(shippedPaperDatabase(), dir.path() / "data2.EDB");
    PaperDatabase papers = PaperDatabase::open(dir.path() / "data2.EDB");
    // The preview is handed a pointer to `papers`. Declared later, it is destroyed first, so the
    // pointer stays valid for its whole life.
    PrintPreviewWindow preview(card, cardSetup, &papers, QStringLiteral("Standard 85x55"),
                               PrintPreviewWindow::Options{});
    auto *markButton = child<QPushButton>(&preview, "btnMarkColor");
    seen = false;
    answerColorDialog(QStringLiteral("00FF00"), false, &seen);
    markButton->click();
    EXPECT_TRUE(seen);
    // The marks start out black, and Cancel leaves them so.
    EXPECT_EQ(preview.markColor(), rgbColor(0, 0, 0));
    seen = false;
    answerColorDialog(QStringLiteral("00FF00"), true, &seen);
    markButton->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(preview.markColor(), rgbColor(0, 255, 0));
}

TEST_F(ColorDialogFixture, TheMainWindowsCmykTabAndPalettesFeedTheDialog)
{
    // Redirected before the window is built, so that it starts without the settings of whoever
    // runs the test.
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    options.documentsFolder = dir.path() / "Documents";
    // Held by pointer because the test destroys the window halfway, to see what the shared setup
    // does afterwards.
    auto window = std::make_unique<MainWindow>(options);
    // Showing the CMYK tab builds it and lists the profiles.
    auto *pages = child<QTabWidget>(window.get(), "tcpaper");
    ASSERT_TRUE(pages);
    // Must come before the lookups below: the profile lists do not exist until the tab is shown.
    pages->setCurrentWidget(child<QWidget>(window.get(), "tsCMYK"));
    auto *rgb = child<QComboBox>(window.get(), "srgbprofilnew");
    auto *cmyk = child<QComboBox>(window.get(), "scmykprofilnew");
    auto *intent = child<QComboBox>(window.get(), "sintentnew");
    auto *blackPoint = child<QCheckBox>(window.get(), "sblackpointnew");
    ASSERT_TRUE(rgb && cmyk && intent && blackPoint);
    // Finds the entry by the file path stored as its data, not by its visible text. False means
    // the path is not listed, and the box is left as it was.
    const auto select = [](QComboBox *box, const char *file) {
        const int i = box->findData(QString::fromLatin1(file));
        if (i >= 0)
            box->setCurrentIndex(i);
        return i >= 0;
    };
    if (!select(rgb, kSrgb) || !select(cmyk, kCmyk))
        GTEST_SKIP() << "the test profiles are not among the installed ones";
    // The position in the list is the intent's number: index 2 comes back as intent 2 in the
    // settings below.
    intent->setCurrentIndex(2);
    blackPoint->setChecked(true);
    // Nothing in this test calls setSetup; the window itself has filled the shared setup.
    const ColorDialogSetup &shared = ColorDialog::setup();
    EXPECT_EQ(shared.paletteFolder, fs::path(VELLORA_RESOURCES_DIR) / "palettes");
    ASSERT_TRUE(shared.proofSettings);
    EXPECT_EQ(shared.proofSettings(), (ProofSettings{kSrgb, kCmyk, 2, true}));
    {
        // The block ends this dialog's life before the window is destroyed.
        ColorDialog d(shared, rgbColor(30, 120, 200));
        EXPECT_EQ(child<QComboBox>(&d, "scpal")->currentText(), QStringLiteral("HuesAndBrightnesses"));
        EXPECT_EQ(shown(d).cmyk, *rgbToCmyk({kSrgb, kCmyk, 2, true}, {30, 120, 200}));
        // Read at each conversion: a change on the tab counts at once.
        blackPoint->setChecked(false);
        intent->setCurrentIndex(0);
        // Changing the tab alone does not redraw the open dialog here; the step from 30 to 31
        // starts a conversion, which must use intent 0 and no black point compensation.
        child<QSpinBox>(&d, "sREdit")->setValue(31);
        EXPECT_EQ(shown(d).cmyk, *rgbToCmyk({kSrgb, kCmyk, 0, false}, {31, 120, 200}));
    }
    // No profile on the tab: nothing to convert through.
    cmyk->setCurrentIndex(-1);
    EXPECT_EQ(shared.proofSettings(), std::nullopt);
    // The shared setup outlives the window, and so does the function in it. Called afterwards, it
    // has to notice that the window is gone instead of reading its destroyed widgets.
    window.reset();
    EXPECT_EQ(ColorDialog::setup().proofSettings(), std::nullopt) << "a closed window gives no settings";
}

TEST_F(ColorDialogFixture, EveryTextHasItsTranslations)
{
    ColorDialog d(setup, rgbColor(1, 2, 3));
    // Texts are gathered from three dialogs first and then looked up in each language file.
    std::vector<QString> texts = {d.windowTitle()};
    for (QWidget *w : d.findChildren<QWidget *>()) {
        // Qt gives its own inner widgets names of this form, such as the line edit inside a spin
        // box; their texts are not the dialog's.
        if (w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        // Only controls placed directly in the dialog that can take the focus need a name and a
        // hint. Parts nested inside another control are left to that control.
        if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel *>(w) && w->parentWidget() == &d) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        }
        for (const QString &t : {w->accessibleName(), w->toolTip()})
            if (!t.isEmpty())
                texts.push_back(t);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts.push_back(b->text());
        // The percent sign is a unit and reads the same in each language.
        if (auto *l = qobject_cast<QLabel *>(w); l && l->text() != QStringLiteral("%"))
            texts.push_back(l->text());
    }
    texts.push_back(child<QComboBox>(&d, "scpal")->placeholderText());
    // The hints of boxes that cannot convert.
    setup.proofSettings = [] { return std::optional<ProofSettings>(); };
    // These hints appear only when conversion is impossible, so the first dialog cannot supply
    // them. Here no profiles are chosen; the next dialog has a profile file that does not exist.
    ColorDialog without(setup, rgbColor(1, 2, 3));
    texts.push_back(child<QSpinBox>(&without, "sCEdit")->toolTip());
    setup.proofSettings = [this] { return std::optional<ProofSettings>(ProofSettings{kSrgb, dir.file("x.icc")}); };
    ColorDialog failing(setup, rgbColor(1, 2, 3));
    texts.push_back(child<QSpinBox>(&failing, "sCEdit")->toolTip());
    for (const char *file : {"deutsch.lng", "francais.lng"}) {
        const LanguageFile lang = LanguageFile::load(fs::path(VELLORA_RESOURCES_DIR) / "languages" / file);
        for (const QString &text : texts) {
            // Language files hold "Ok", and their keys ignore case: "OK" reads the same everywhere.
            if (text == QStringLiteral("OK"))
                continue;
            // The lookup uses the trimmed text, so blanks around a label do not count as a missing
            // translation.
            EXPECT_TRUE(lang.texts.count(text.trimmed().toStdString())) << file << ": " << text.toStdString();
        }
    }
}

TEST_F(ColorDialogFixture, EveryControlIsShownWholeAndApart)
{
    // The default palette's name is used so that the list opens with an entry.
    writePalette("HuesAndBrightnesses", {0x0000FF, 0x00FF00, 0xFF0000});
    ColorDialog d(setup, rgbColor(51, 102, 153));
    d.show();
    // Lets the pending layout and resize events through, so that the positions read below are the
    // final ones.
    QApplication::processEvents();
    const char *names[] = {"scpal",    "MainPal",        "sColorField", "sBrightnessBar", "sHEdit",
                           "sSEdit",   "sVEdit",         "sREdit",      "sGEdit",         "sBEdit",
                           "sCEdit",   "sMEdit",         "sYEdit",      "sKEdit",         "sEditHex",
                           "sEditDec", "sSelectedColor", "sOK",         "sCancel"};
    std::vector<QRect> placed;
    for (const char *name : names) {
        QWidget *w = child<QWidget>(&d, name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible()) << name;
        // Mapped into the dialog's coordinates, because a widget's own position is relative to its
        // parent and some parents may be nested.
        const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
        EXPECT_TRUE(d.rect().contains(r)) << name << " is clipped";
        EXPECT_GE(r.width(), w->minimumSizeHint().width()) << name;
        // Each control is compared with those placed before it, so each pair is checked once: 19
        // names make 171 pairs.
        for (const QRect &other : placed)
            EXPECT_FALSE(other.intersects(r)) << name << " overlaps another control";
        placed.push_back(r);
    }
    // The boxes are wide enough for their largest value.
    for (const char *name : {"sHEdit", "sREdit", "sKEdit"}) {
        auto *box = child<QSpinBox>(&d, name);
        // QSpinBox works out its size hint from the texts at the ends of its range, so this holds
        // for the longest number too. One box stands for each group.
        EXPECT_GE(box->width(), box->sizeHint().width()) << name;
    }
    // VELLORA_SCREENSHOT names a PNG to look at the dialog (under Xvfb: xcb).
    if (const char *shot = std::getenv("VELLORA_SCREENSHOT")) {
        // Runs only when the variable is set. A picture that cannot be saved fails the test, so a
        // wrong path does not go unnoticed.
        EXPECT_TRUE(d.grab().save(QString::fromLocal8Bit(shot)));
    }
}

} // namespace
} // namespace vellora

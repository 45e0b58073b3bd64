// The property panels in real widgets on the offscreen platform, over a real document.
#include "config/language_file.h"
#include "effects/mask_effect.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "shapes/code/code_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/picture/exposed_metafile.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/text_shape.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/main_window.h"
#include "shell/panels/color_panel.h"
#include "shell/panels/crop_dialog.h"
#include "shell/panels/number_box.h"
#include "shell/panels/panel_host.h"
#include "shell/panels/property_panel.h"
#include "shell/panels/symbol_dialog.h"
#include "shell/qt_environment.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace vellora {
namespace {

// Drives the property panels through their widgets and then checks the shapes, the control states
// and the undo stack. Tests on this fixture add shapes to a document, call show() to select them
// and refresh the host, then work the controls by object name. Because the host may swap its panel
// when the kind of shape changes, a control pointer belongs to the latest show() and is looked up
// again after it. Tests without the fixture build a crop dialog, a crop view or a whole main
// window, and there application() has to run before the first widget. Dialogs that block are
// answered by a timer queued before the call that opens them.
struct PanelTest : ::testing::Test {
    PanelTest()
    {
        doc.view().setClientSize(800, 600);
        doc.view().zoomToWidth();
        host.resize(255, 900);
        host.show();
    }
    // The reference is taken before the move and stays good afterwards, because moving a
    // unique_ptr hands over the pointer and leaves the shape where it is. The document owns the
    // shape from then on. Bounds are in millimetres: the default width of 20 reads as 2.0 in a
    // centimetre panel.
    template <class T>
    T &add(float left = 10, float top = 10, float w = 20, float h = 10)
    {
        auto s = std::make_unique<T>();
        s->setDocBounds(left, top, w, h, 0);
        T &ref = *s;
        doc.addShape(std::move(s));
        return ref;
    }
    // Replaces the selection and the focus, then refreshes the host by hand, since no main window
    // is there to do it. The focus is a separate argument because it need not be the first shape
    // listed. The reference returned is to the host's current panel and should not be used after a
    // show() for another kind of shape.
    PropertyPanel &show(std::initializer_list<Shape *> shapes, Shape *focus, DisplayUnit unit = DisplayUnit::Millimetre)
    {
        doc.clearSelection();
        for (Shape *s : shapes)
            s->select(true);
        doc.setFocusShape(focus);
        // What the set-up did is no step the tests undo.
        doc.undoStack().setEnabled(false);
        // undoSteps() counts from this point, so a test that expects 1 sees its own change and not
        // the shapes added before it.
        doc.undoStack().setEnabled(true);
        host.refresh(&doc, unit);
        EXPECT_NE(host.panel(), nullptr);
        return *host.panel();
    }
    // Searches the current panel by object name and widget type together. A miss is recorded with
    // the name and gives null, so the log tells which control was absent.
    template <class W>
    W *control(const char *name)
    {
        W *w = host.panel()->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types into a number box and applies as Enter does.
    void enter(const char *name, const QString &text)
    {
        auto *box = control<NumberBox>(name);
        box->setFocus();
        // The text goes straight into the inner line edit, where setText is not held back by a
        // validator as key strokes would be. Entries such as "abc" or "1000" therefore reach the
        // box as they stand, and the box has to deal with them on Enter.
        box->findChild<QLineEdit *>()->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Counts by undoing until nothing is left, so it also takes the document back to its state
    // after show(). Checks placed after the call read the original values, and a second call would
    // give 0.
    int undoSteps()
    {
        int n = 0;
        while (doc.undoStack().canUndo()) {
            doc.undo();
            ++n;
        }
        return n;
    }
    // Members are built in this order and destroyed in reverse. The application exists before the
    // host widget, and the host goes away while the document it shows is still there.
    QApplication &app = application(); // before any widget
    Document doc;
    PanelHost host;
};

// A rectangle and an ellipse are different classes served by one panel kind, so an edit has to
// reach both shapes and still be undone as one.
TEST_F(PanelTest, TwoShapesShareThePanelAndAChangeIsOneUndoStep)
{
    auto &r = add<RectangleShape>();
    auto &e = add<EllipseShape>();
    PropertyPanel &panel = show({&r, &e}, &e);
    EXPECT_EQ(panel.objectName(), QStringLiteral("frPolygonShape"));
    EXPECT_EQ(panel.title(), QStringLiteral("Add Ellipse (2)"));
    ASSERT_EQ(panel.shapeCount(), 2);
    // The focused shape comes first in the panel, although it was added and selected second. The
    // title takes its caption from it too, with the count behind.
    EXPECT_EQ(panel.shape(0), &e);
    control<QSlider>("tbFillAlpha")->setValue(120);
    EXPECT_EQ(r.fillAlpha(), 120);
    EXPECT_EQ(e.fillAlpha(), 120);
    EXPECT_EQ(undoSteps(), 1);
    // undoSteps() has already undone the change, so the fill is back at its starting 255.
    EXPECT_EQ(r.fillAlpha(), 255);

    // One shape: the add caption alone; a slider drag is one record.
    show({&r}, &r);
    EXPECT_EQ(host.panel()->title(), QStringLiteral("Add Rectangle"));
    auto *alpha = control<QSlider>("tbMasterAlpha");
    // Sixteen values from 250 down to 100 stand for one drag. They have to merge into a single
    // record, or the user would undo the drag in sixteen small steps.
    for (int v = 250; v >= 100; v -= 10)
        alpha->setValue(v);
    EXPECT_EQ(r.masterAlpha(), 100);
    EXPECT_EQ(control<QLabel>("lbMasterAlpha")->text(), QStringLiteral("100"));
    EXPECT_EQ(undoSteps(), 1);
}

// Only the first shape gets a master alpha of 100, so the two differ in alpha and in left (10 and
// 30) but share a top of 10. A number box shows a difference as empty text, the alpha label as a
// word.
TEST_F(PanelTest, DifferingValuesAreBlankedAndEqualOnesShown)
{
    auto &a = add<RectangleShape>(10, 10);
    auto &b = add<RectangleShape>(30, 10);
    a.setMasterAlpha(100);
    show({&a, &b}, &a);
    EXPECT_EQ(control<QLabel>("lbMasterAlpha")->text(), QStringLiteral("Various"));
    EXPECT_TRUE(control<NumberBox>("edLeft")->text().isEmpty());
    EXPECT_EQ(control<NumberBox>("edTop")->value(), 10.0);
    // A second widget of the same name would make findChild, and so control(), ambiguous.
    EXPECT_EQ(host.panel()->findChildren<QWidget *>(QStringLiteral("edLeft")).size(), 1);
}

// An entry out of range is dropped and not clamped: 1000 leaves both shapes where they were, while
// 999 is still accepted. A lone minus sign is no number and changes nothing either.
TEST_F(PanelTest, PositionAndAngleEntriesAreIgnoredOutsideTheirRanges)
{
    auto &a = add<RectangleShape>(10, 10);
    auto &b = add<EllipseShape>(20, 15);
    show({&a, &b}, &a);
    enter("edLeft", QStringLiteral("1000"));
    EXPECT_EQ(a.docLeft(), 10);
    EXPECT_EQ(b.docLeft(), 20);
    enter("edLeft", QStringLiteral("999"));
    EXPECT_EQ(a.docLeft(), 999);
    EXPECT_EQ(b.docLeft(), 999);
    enter("edLeft", QStringLiteral("-"));
    EXPECT_EQ(a.docLeft(), 999);

    const struct {
        const char *typed;
        float angle;
    } angles[] = {{"30", 30}, {"-361", 30}, {"360", 0}, {"45", 45}, {"-360", 0}, {"abc", 0}};
    // Each row starts from the angle the row before it left. "-361" keeps the 30, while "360" and
    // "-360" are accepted and stored as 0. The 45 stands between those two so that the second 0
    // has to come from the entry itself.
    for (const auto &c : angles) {
        enter("edAngle", QString::fromLatin1(c.typed));
        EXPECT_FLOAT_EQ(a.docAngle(), c.angle) << c.typed;
        EXPECT_FLOAT_EQ(b.docAngle(), c.angle) << c.typed;
    }
}

// The step is chosen in millimetres and shown in the display unit. With snapping on it is the grid
// size, so 20 mm plus 5 gives 25, or 2.0 cm to 2.5. With snapping off it is 1 mm, so 25 goes to
// 26, a step of 0.1 cm.
TEST_F(PanelTest, SpinButtonsStepByTheGridInTheDisplayUnit)
{
    auto &a = add<RectangleShape>(10, 10, 20, 10);
    doc.setDefaultGridSize(5);
    doc.setSnapToGrid(true);
    show({&a}, &a, DisplayUnit::Centimetre);
    auto *width = control<NumberBox>("edWidth");
    EXPECT_EQ(width->value(), 2.0);
    width->stepBy(1);
    // The value passes through centimetres and back in floating point, hence a small tolerance
    // instead of an exact comparison.
    EXPECT_NEAR(a.docWidth(), 25, 1e-4);
    doc.setSnapToGrid(false);
    show({&a}, &a, DisplayUnit::Centimetre);
    control<NumberBox>("edWidth")->stepBy(1);
    EXPECT_NEAR(a.docWidth(), 26, 1e-4);
}

// These boxes pull a value to the nearest limit, unlike the position and angle boxes, which ignore
// it. Sides run from 4 to 20, the indent from 1 to 99, the font height from 1 to 250 points;
// spacing stops at 5 and the outline width at 3.
TEST_F(PanelTest, StarAndFontEntriesAreClamped)
{
    auto &star = add<StarShape>();
    EXPECT_FALSE(star.preserveAspect());
    show({&star}, &star);
    // Showing the panel is enough to lock a star's aspect, with no control touched. The panel then
    // offers no check box for it.
    EXPECT_TRUE(star.preserveAspect());
    EXPECT_EQ(host.panel()->findChild<QCheckBox *>(QStringLiteral("chbAspect")), nullptr);
    const struct {
        const char *box, *typed;
        // A pointer to the getter lets one table cover two properties: each row names the box to
        // type into and the value to read back.
        float (StarShape::*read)() const;
        float applied;
    } stars[] = {{"edSides", "3", &StarShape::starRamiona, 4},
                 {"edSides", "21", &StarShape::starRamiona, 20},
                 {"edIndent", "120", &StarShape::starInner, 99},
                 {"edIndent", "0", &StarShape::starInner, 1}};
    for (const auto &c : stars) {
        enter(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ((star.*c.read)(), c.applied) << c.box << " " << c.typed;
    }

    auto &text = add<PolygonText>();
    show({&text}, &text);
    const struct {
        const char *box, *typed;
        double shown;
    } fonts[] = {{"edFontHeight", "300", 250}, {"edFontHeight", "0", 1}, {"edFontHeight", "12", 12}};
    for (const auto &c : fonts) {
        enter(c.box, QString::fromLatin1(c.typed));
        EXPECT_NEAR(text.fontHeightPoints(), c.shown, 1e-3) << c.typed;
        // The box has to show the clamped value as well, so that after typing 300 it reads 250 and
        // agrees with the shape.
        EXPECT_EQ(control<NumberBox>(c.box)->value(), c.shown);
    }
    enter("edCharSpacing", QStringLiteral("7"));
    EXPECT_EQ(text.characterSpacing(), 5);
    text.setFontUseOutline(true);
    show({&text}, &text);
    enter("edFontOutlineWidth", QStringLiteral("4"));
    EXPECT_EQ(text.fontOutlineWidth(), 3);
}

// The focused text's font must not be shown as if it held for both. Once a font is chosen, both
// texts take it, the box shows it, and one undo gives each text its own font back.
TEST_F(PanelTest, TextsWithDifferentFontsShowABlankFontAndTakeAChosenOneInOneStep)
{
    auto &a = add<PolygonText>();
    auto &b = add<PolygonText>();
    a.setFontName("Liberation Serif");
    b.setFontName("Liberation Sans");
    PropertyPanel &panel = show({&a, &b}, &a);
    EXPECT_EQ(panel.title(), QStringLiteral("Add Text (2)"));
    auto *fonts = control<QFontComboBox>("cbbFont");
    EXPECT_TRUE(fonts->currentText().isEmpty());
    fonts->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
    EXPECT_EQ(a.fontName(), "Liberation Mono");
    EXPECT_EQ(b.fontName(), "Liberation Mono");
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(a.fontName(), "Liberation Serif");
}

// Style is a set of bits: 1 is worked by the bold button and 2 by the italic one. A button may
// change its own bit alone, so whatever else a text carries has to survive, even where the texts
// differ.
TEST_F(PanelTest, StyleButtonsSetOrClearTheirBitInEveryText)
{
    auto &a = add<TextShape>();
    auto &b = add<TextShape>();
    a.setFontStyle(1 | 4);
    b.setFontStyle(8);
    PropertyPanel &panel = show({&a, &b}, &a);
    EXPECT_EQ(panel.title(), QStringLiteral("Text shapes (2 items)"));
    auto *bold = control<QToolButton>("sbBold");
    // The button is down although only the first text, which has the focus, carries bit 1. The
    // next click therefore releases it and clears the bit.
    EXPECT_TRUE(bold->isChecked());
    bold->click(); // released: the bit is cleared everywhere
    // From 1 | 4 the bold bit goes and 4 remains; the other text never had it and keeps its 8.
    EXPECT_EQ(a.fontStyle(), 4);
    EXPECT_EQ(b.fontStyle(), 8);
    control<QToolButton>("sbItalic")->click();
    // Bit 2 is added to each text's own style, giving 6 and 10. Copying the focused text's style
    // to both would lose the 8.
    EXPECT_EQ(a.fontStyle(), 4 | 2);
    EXPECT_EQ(b.fontStyle(), 8 | 2);
    control<QToolButton>("sbRight")->click();
    EXPECT_EQ(int(a.alignment()), 1);
    EXPECT_EQ(int(b.alignment()), 1);
    EXPECT_FALSE(control<QGroupBox>("gbOutline")->isEnabled());
}

// Both lines have the same style at arrow 0, so its list shows it. At arrow 1 the styles differ
// and the list has no selection, index -1. Lengths can still be set for both lines at once in that
// state.
TEST_F(PanelTest, LineStyleListsKeepOrLoseTheirSelection)
{
    auto &a = add<LineShape>();
    auto &b = add<LineShape>();
    a.arrow(0)->setStyle(ArrowStyle::Diamond);
    b.arrow(0)->setStyle(ArrowStyle::Diamond);
    a.arrow(1)->setStyle(ArrowStyle::Arrow);
    b.arrow(1)->setStyle(ArrowStyle::Oval);
    PropertyPanel &panel = show({&a, &b}, &a);
    EXPECT_EQ(panel.title(), QStringLiteral("Add Line Shape (2)"));
    EXPECT_EQ(control<QComboBox>("cbbArrow0")->currentIndex(), int(ArrowStyle::Diamond));
    EXPECT_EQ(control<QComboBox>("cbbArrow1")->currentIndex(), -1);
    enter("edArrow1Length", QStringLiteral("4.5"));
    EXPECT_FLOAT_EQ(a.arrow(1)->length(), 4.5f);
    EXPECT_FLOAT_EQ(b.arrow(1)->length(), 4.5f);
}

// Both shapes are bitmap shapes, and the name "tlo" alone marks the background. The second show()
// checks that the group is turned on again after it was hidden, which matters because a panel can
// be kept between shapes of one kind.
TEST_F(PanelTest, TheBackgroundHidesThePositionGroupAndOtherPicturesShowIt)
{
    auto &background = add<BitmapShape>(0, 0, 90, 50);
    background.setName("tlo");
    auto &picture = add<BitmapShape>();
    PropertyPanel &panel = show({&background}, &background);
    EXPECT_EQ(panel.title(), QStringLiteral("Add Image"));
    // isVisible() needs every parent on screen too, which is why the fixture shows its host.
    EXPECT_FALSE(control<NumberBox>("edLeft")->isVisible());
    show({&picture}, &picture);
    EXPECT_TRUE(control<NumberBox>("edLeft")->isVisible());
    EXPECT_TRUE(control<NumberBox>("edAngle")->isVisible());
}

// Every change of colour or tolerance has to start from the picture as loaded. Were the cleared
// result used as the next input, lowering the tolerance could not bring pixels back.
TEST_F(PanelTest, TheTransparentColourComesFromTheUntouchedPicture)
{
    Bitmap32 ramp(16, 1);
    // Red climbs by 4 a pixel from 100 to 160 while green and blue stay at 100. A pixel's distance
    // from the colour 100, 100, 100 is thus 4 times x, which makes the cleared pixels easy to
    // count.
    for (int x = 0; x < 16; ++x)
        ramp.setPixel(x, 0, color32(100 + 4 * std::uint32_t(x), 100, 100));
    auto &pic = add<BitmapShape>();
    pic.resource().setBitmapNamed(&ramp, ".png");
    show({&pic}, &pic);
    const auto clear = [&] {
        // The lock is held for as long as the resource's bitmap is being read.
        const ResourceLock lock(pic.resource());
        int n = 0;
        for (int x = 0; x < 16; ++x)
            n += alphaOf(pic.resource().bitmap()->pixel(x, 0)) == 0;
        return n;
    };
    auto *tolerance = control<QSlider>("tbTolerance");
    EXPECT_EQ(tolerance->value(), 5);
    // The slider runs in colour steps and the label gives them as a share of 255: 5 is shown as 2%
    // and 8 as 3%.
    EXPECT_EQ(control<QLabel>("lbTolerance")->text(), QStringLiteral("2%"));
    tolerance->setValue(40); // no colour chosen yet: nothing happens
    EXPECT_EQ(clear(), 0);
    control<QLineEdit>("cpTransparentHex")->setText(QString());
    // Hex 64 is 100, the grey at the left end of the ramp. The box is emptied first because typed
    // keys are inserted into the text already there. No Enter follows, so typing alone applies the
    // colour.
    QTest::keyClicks(control<QLineEdit>("cpTransparentHex"), QStringLiteral("646464"));
    // The tolerance set earlier, 40, takes effect now: distances 0, 4 and so on up to 40 belong to
    // x from 0 to 10, which is 11 pixels.
    EXPECT_EQ(clear(), 11);
    tolerance->setValue(8);
    // With 8 only x from 0 to 2 matches. The other eight pixels are opaque again, which is the
    // proof that the untouched picture was used.
    EXPECT_EQ(clear(), 3);
    EXPECT_EQ(control<QLabel>("lbTolerance")->text(), QStringLiteral("3%"));
}

TEST_F(PanelTest, LoadingAnImageKeepsThePlaceAndIsNotUndoable)
{
    auto &pic = add<BitmapShape>(12, 8, 30, 20);
    pic.setPreserveAspect(false);
    PropertyPanel &panel = show({&pic}, &pic);
    // The callback stands in for the file dialog, so the button can be clicked without a window
    // that waits for the user.
    panel.choosePicture = [] { return QStringLiteral(VELLORA_RESOURCES_DIR "/samples/photo.jpg"); };
    control<QPushButton>("btnLoadImage")->click();
    // Work that the click leaves to the event loop is done before the shape is checked.
    QApplication::processEvents();
    EXPECT_EQ(pic.docLeft(), 12);
    EXPECT_EQ(pic.docTop(), 8);
    EXPECT_EQ(pic.docWidth(), 30);
    EXPECT_FALSE(pic.isSelected());
    // The fixture started with an empty undo history, so nothing to undo means that the load added
    // no record.
    EXPECT_FALSE(doc.undoStack().canUndo());
    const ResourceLock lock(pic.resource());
    ASSERT_NE(pic.resource().bitmap(), nullptr);
    EXPECT_GT(pic.resource().bitmap()->width(), 0);
}

// A text can be tied to a contact field. Its name then holds the field's id and its tag is 1, the
// field's value becomes its text, and typing is disabled. Clearing the check box sets the tag back
// to 0.
TEST_F(PanelTest, TheDataFromTableBoxFollowsTheContactConnection)
{
    auto &text = add<PolygonText>();
    show({&text}, &text);
    auto *box = control<QCheckBox>("datatable");
    auto *fields = control<QComboBox>("combpola");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(fields->count(), 14);
    host.setContactsConnected(true);
    host.panel()->fieldText = [](const QString &edit) -> std::optional<QString> {
        // One field has a value, and the others answer with no value at all, which is different
        // from an empty string.
        return edit == QStringLiteral("sDBEdit6") ? std::optional<QString>(QStringLiteral("Anna Kowal")) : std::nullopt;
    };
    // The panel on show has to react to the connection at once: this is the same check box as
    // before, with no refresh in between.
    EXPECT_TRUE(box->isEnabled());
    const int name = fields->findData(QStringLiteral("sDBEdit6"));
    ASSERT_GE(name, 0);
    fields->setCurrentIndex(name);
    // setCurrentIndex() changes the list without the activated signal, which Qt sends for a user's
    // choice. The test sends it by hand so that the panel acts.
    Q_EMIT fields->activated(name);
    EXPECT_EQ(text.name(), "sDBEdit6");
    EXPECT_EQ(text.tag(), 1);
    EXPECT_EQ(text.text(), u"Anna Kowal");
    show({&text}, &text);
    EXPECT_FALSE(control<QLineEdit>("edText")->isEnabled());
    control<QCheckBox>("datatable")->click();
    EXPECT_EQ(text.tag(), 0);
    host.setContactsConnected(false);
}

// The grid holds codes 32 to 255 in 8 rows of 28, so a cell's code is 32 + 28 * row + column.
// Column 5 in row 3 gives 32 + 84 + 5 = 121, and the last cell gives 32 + 196 + 27 = 255.
TEST_F(PanelTest, SymbolCellsInsertTheirCharacters)
{
    auto &text = add<PolygonText>();
    text.setText(u"A");
    show({&text}, &text);
    SymbolDialog dialog(QStringLiteral("Liberation Sans"));
    dialog.show();
    EXPECT_EQ(dialog.currentCode(), 32);
    ASSERT_EQ(dialog.grid()->columnCount(), 28);
    ASSERT_EQ(dialog.grid()->rowCount(), 8);
    const struct {
        int column, row, code;
    } cells[] = {{0, 0, 32}, {27, 7, 255}, {0, 1, 60}, {5, 3, 121}};
    for (const auto &c : cells) {
        // The table widget takes the row first, while the table above lists the column first.
        dialog.grid()->setCurrentCell(c.row, c.column);
        EXPECT_EQ(dialog.currentCode(), c.code);
        EXPECT_TRUE(dialog.preview()->isVisibleTo(&dialog));
        const QRect inside = dialog.grid()->viewport()->rect();
        // The preview has to lie wholly inside the visible grid. The first and last cells are the
        // hard cases, as a preview centred on them would stick out over the edge.
        EXPECT_TRUE(inside.contains(dialog.preview()->geometry())) << c.column << "," << c.row;
    }
    // Through the panel: the button opens the dialog, Insert appends the characters.
    QTimer::singleShot(0, [] {
        // This runs inside the dialog's own event loop. The click on the symbol button does not
        // return until the dialog closes, so the callback has to be queued before it and has to
        // end with OK.
        auto *d = qobject_cast<SymbolDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->grid()->setCurrentCell(0, 0);
        d->findChild<QPushButton *>(QStringLiteral("btnInsert"))->click();
        d->grid()->setCurrentCell(7, 27);
        d->findChild<QPushButton *>(QStringLiteral("btnInsert"))->click();
        d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    control<QToolButton>("btnSymbol")->click();
    // Cell 0, 0 is the space (32) and row 7, column 27 is U+00FF (255). They are appended to the
    // "A" in the order in which they were inserted.
    EXPECT_EQ(text.text(), u"A \u00FF");
}

// The curve's box ignores an entry out of range, as the position boxes do: 200 leaves the -90 that
// the slider set.
TEST_F(PanelTest, WavesAndCurvesGoToTheirTexts)
{
    auto &wavy = add<WavyText>();
    show({&wavy}, &wavy);
    enter("edWaveYAmplitude", QStringLiteral("2.5"));
    EXPECT_FLOAT_EQ(wavy.waveY().amplitude(), 2.5f);
    auto &curved = add<CurvedText>();
    show({&curved}, &curved);
    control<QSlider>("tbCurveAngle")->setValue(-90);
    EXPECT_FLOAT_EQ(curved.curveAngle(), -90);
    enter("edCurveAngle", QStringLiteral("200")); // outside -179..179
    EXPECT_FLOAT_EQ(curved.curveAngle(), -90);
    auto *perspective = control<QCheckBox>("chbPerspective");
    // The box is flipped from whatever state it starts in, so the test does not depend on the
    // default. Checked means transform method 0, unchecked means 1.
    perspective->setChecked(!perspective->isChecked());
    EXPECT_EQ(curved.transformMethod(), perspective->isChecked() ? 0 : 1);
}

// Every panel kind: each control has a name, a hint and an accessible name, every text is in
// the shipped translations, and the tab order runs down the panel.
TEST_F(PanelTest, EveryControlIsNamedHintedTranslatedAndInTabOrder)
{
    auto &rect = add<RectangleShape>();
    std::vector<Shape *> shapes = {&rect,
                                   &add<StarShape>(),
                                   &add<RoundRectShape>(),
                                   &add<LineShape>(),
                                   &add<BitmapShape>(),
                                   &add<ExposedMetafile>(),
                                   &add<TextShape>(),
                                   &add<MemoShape>(),
                                   &add<PolygonText>(),
                                   &add<CurvedText>(),
                                   &add<WavyText>(),
                                   &add<CodeShape>(),
                                   &add<Shape>()};
    std::vector<LanguageFile> languages;
    for (const char *file : {"deutsch.lng", "francais.lng"})
        languages.push_back(LanguageFile::load(std::filesystem::path(VELLORA_RESOURCES_DIR) / "languages" / file));
    std::set<QString> kinds;
    for (Shape *s : shapes) {
        PropertyPanel &panel = show({s}, s);
        kinds.insert(panel.objectName());
        std::vector<QString> texts = {panel.title()};
        QWidget *previous = nullptr;
        // Qt's focus chain is a ring through the whole window, so the walk starts at the panel and
        // ends when it comes round to it again.
        for (QWidget *w = panel.nextInFocusChain(); w != &panel; w = w->nextInFocusChain()) {
            // Left out are widgets outside the panel, hidden ones and those Tab does not reach. So
            // are the line edits inside number boxes and combo boxes, since the name and the hint
            // sit on the outer widget.
            if (!panel.isAncestorOf(w) || !w->isVisibleTo(&panel) || !(w->focusPolicy() & Qt::TabFocus) ||
                (qobject_cast<QLineEdit *>(w) && qobject_cast<QAbstractSpinBox *>(w->parentWidget())) ||
                (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget())))
                continue;
            const QWidget *named = w;
            // Qt gives its inner parts no name or one that starts with "qt_". The climb goes up to
            // the nearest named parent, and at the latest it stops at the panel, which has a name.
            while (named->objectName().isEmpty() || named->objectName().startsWith(QLatin1String("qt_")))
                named = named->parentWidget();
            EXPECT_FALSE(named->toolTip().isEmpty())
                << panel.objectName().toStdString() << " " << named->objectName().toStdString();
            EXPECT_FALSE(named->accessibleName().isEmpty()) << named->objectName().toStdString();
            texts.push_back(named->toolTip());
            texts.push_back(named->accessibleName());
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().size() > 1)
                texts.push_back(b->text());
            // Down the panel: a control never comes before one above it.
            const int y = w->mapTo(&panel, QPoint(0, 0)).y();
            if (previous) {
                // The bottom of a control may not lie above the top of the one before it.
                // Neighbours in a row may differ a little in height: after one at 100, a control
                // at 96 that is 20 high passes with 116, while the same control at 60 fails with
                // 80.
                EXPECT_GE(y + w->height(), previous->mapTo(&panel, QPoint(0, 0)).y())
                    << named->objectName().toStdString() << " after " << previous->objectName().toStdString();
            }
            previous = w;
        }
        for (QLabel *l : panel.findChildren<QLabel *>())
            if (!l->property("vellora_dynamic").toBool())
                texts.push_back(l->text());
        for (const LanguageFile &lang : languages)
            for (const QString &t : texts) {
                QString key = t.trimmed();
                // Titles and counts: the caption before the count is what is translated.
                key.remove(QRegularExpression(QStringLiteral(" \\(\\d+( items)?\\)$")));
                if (key.isEmpty() || key.size() == 1)
                    continue;
                // A text counts as translated if the file has it as it stands or with each number
                // in it replaced by %1, the form used for captions filled in at run time.
                EXPECT_TRUE(
                    lang.texts.count(key.toStdString()) ||
                    lang.texts.count(t.trimmed()
                                         .replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("%1"))
                                         .toStdString()))
                    << lang.name << ": " << key.toStdString();
            }
    }
    // The list has thirteen shapes, so each one must bring up a panel name of its own. Two shapes
    // that shared a panel would lower the count.
    EXPECT_EQ(kinds.size(), 13u);
}

// While the typed content does not fit, box and shape may disagree: the box keeps what was typed,
// and the shape keeps its last content that gave a valid code.
TEST_F(PanelTest, TooLongCodeContentIsRefusedWithAMessageAndTheCodeStays)
{
    auto &code = add<CodeShape>(10, 10, 20, 20);
    PropertyPanel &panel = show({&code}, &code);
    EXPECT_EQ(panel.objectName(), QStringLiteral("frCodeShape"));
    // A new code is in free-text mode: its text box is editable and its message hidden.
    auto *text = control<QPlainTextEdit>("edCodeText");
    auto *message = control<QLabel>("lbCodeMessage");
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_FALSE(message->isVisibleTo(&panel));

    text->setFocus();
    text->setPlainText(QStringLiteral("https://vellora.example/cards"));
    // Content is applied as the text changes, without Enter or a change of focus.
    EXPECT_EQ(code.content(), "https://vellora.example/cards");
    // A copy of the pattern, to prove later that a refused entry left the drawn code as it was.
    const CodeModules good = code.modules();

    // Beyond a QR code's capacity: the code and its content stay, the box keeps the typing.
    const QString tooLong(3000, QLatin1Char('x'));
    text->setPlainText(tooLong);
    EXPECT_EQ(code.content(), "https://vellora.example/cards");
    EXPECT_EQ(code.modules(), good);
    EXPECT_EQ(text->toPlainText(), tooLong);
    EXPECT_TRUE(message->isVisibleTo(&panel));
    EXPECT_TRUE(message->text().contains(QStringLiteral("too long"))) << message->text().toStdString();
    EXPECT_TRUE(message->text().contains(QStringLiteral("last valid code")));

    // A record mode shows the content but takes no typing.
    auto *mode = control<QComboBox>("cbContentMode");
    mode->setCurrentIndex(int(CodeContentMode::WebAddress));
    // The list's entries are in the order of the enum, so a mode's value serves as its index. The
    // signal is sent by hand because setting the index does not raise it.
    Q_EMIT mode->activated(int(CodeContentMode::WebAddress));
    EXPECT_EQ(code.contentMode(), CodeContentMode::WebAddress);
    EXPECT_TRUE(text->isReadOnly());
}

TEST_F(PanelTest, TheCodeCapacityFollowsTheLevelAndLevelsShowOnlyWhereTheSymbologyHasThem)
{
    auto &code = add<CodeShape>(10, 10, 30, 30);
    code.setContent("https://vellora.example");
    show({&code}, &code);
    auto *level = control<QComboBox>("cbErrorLevel");
    auto *capacity = control<QLabel>("lbCodeCapacity");
    ASSERT_EQ(level->count(), 4);
    // Picks a level as a user would and reads the room left from the first number in the label.
    // List index 0 is error level 1, so index 3 is level 4.
    const auto roomAt = [&](int index) {
        level->setCurrentIndex(index);
        Q_EMIT level->activated(index);
        EXPECT_EQ(code.errorLevel(), index + 1);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)")).match(capacity->text());
        EXPECT_TRUE(m.hasMatch()) << capacity->text().toStdString();
        return m.captured(1).toInt();
    };
    const int low = roomAt(0), high = roomAt(3);
    EXPECT_EQ(low, remainingCapacity(Symbology::QrCode, code.content(), 1));
    EXPECT_EQ(high, remainingCapacity(Symbology::QrCode, code.content(), 4));
    // A higher level spends more of the code on error correction, so the same content leaves less
    // room.
    EXPECT_GT(low, high);

    // Code 128 has no levels: the list goes and the line speaks of a fixed length or the room.
    auto *symbology = control<QComboBox>("cbSymbology");
    symbology->setCurrentIndex(int(Symbology::Code128));
    Q_EMIT symbology->activated(int(Symbology::Code128));
    EXPECT_EQ(code.symbology(), Symbology::Code128);
    EXPECT_FALSE(level->isVisibleTo(host.panel()));
}

TEST_F(PanelTest, ALevelTheFullCodeCannotTakeIsRefusedWithAMessageAndTheListGoesBack)
{
    // Large enough that the densest code's modules stay scannable: the refusal is the only message.
    auto &code = add<CodeShape>(5, 5, 70, 70);
    code.setErrorLevel(1);
    // One x is in the content already, and the call tells how many more fit at level 1. Together
    // they fill the code to the last byte, so level 4, with its smaller capacity, has to refuse
    // it.
    code.setContent("x" + std::string(std::size_t(remainingCapacity(Symbology::QrCode, "x", 1)), 'x'));
    // If the content were already too long here, the later message would prove nothing about the
    // level.
    ASSERT_TRUE(code.lastError().empty());
    const CodeModules good = code.modules();
    PropertyPanel &panel = show({&code}, &code);
    auto *level = control<QComboBox>("cbErrorLevel");
    auto *message = control<QLabel>("lbCodeMessage");
    EXPECT_FALSE(message->isVisibleTo(&panel));

    level->setCurrentIndex(3);
    Q_EMIT level->activated(3);
    EXPECT_EQ(code.errorLevel(), 1);
    EXPECT_EQ(code.modules(), good);
    // The list had moved to index 3 and has to return to 0, or it would show a level the code does
    // not have.
    EXPECT_EQ(level->currentIndex(), 0);
    EXPECT_TRUE(message->isVisibleTo(&panel));
    EXPECT_TRUE(message->text().contains(QStringLiteral("too long"))) << message->text().toStdString();
    EXPECT_TRUE(message->text().contains(QStringLiteral("last valid code")));
}

TEST_F(PanelTest, AContactModeBuildsTheCodeFromTheConnectedRecord)
{
    // Set on the host before any panel exists, so the panel made by the first show() has to get
    // its fields from there. Fields other than the two named come back as empty text, as from a
    // record with blanks.
    host.fieldText = [](const QString &edit) -> std::optional<QString> {
        if (edit == QLatin1String("sDBEdit6"))
            return QStringLiteral("Ada Lovelace");
        if (edit == QLatin1String("sDBEdit5"))
            return QStringLiteral("www.analytical.example");
        return QString();
    };
    auto &code = add<CodeShape>(10, 10, 30, 30);
    show({&code}, &code);
    auto *mode = control<QComboBox>("cbContentMode");
    const auto choose = [&](CodeContentMode m) {
        mode->setCurrentIndex(int(m));
        Q_EMIT mode->activated(int(m));
    };
    choose(CodeContentMode::VCard);
    // The whole vCard is not compared, only that the name reached its FN line.
    EXPECT_NE(code.content().find("FN:Ada Lovelace"), std::string::npos) << code.content();
    auto *text = control<QPlainTextEdit>("edCodeText");
    // The box shows the vCard's CRLF lines as plain lines.
    EXPECT_EQ(text->toPlainText(), QString::fromStdString(code.content()).remove(QLatin1Char('\r')));
    EXPECT_TRUE(text->isReadOnly());
    choose(CodeContentMode::WebAddress);
    EXPECT_EQ(code.content(), "https://www.analytical.example");
}

TEST_F(PanelTest, SmallModulesAndWeakContrastAreFlagged)
{
    auto &code = add<CodeShape>(10, 10, 30, 30);
    code.setContent("https://vellora.example");
    show({&code}, &code);
    auto *message = control<QLabel>("lbCodeMessage");
    EXPECT_FALSE(message->isVisibleTo(host.panel()));

    // The same code at 6 mm: its modules fall under a quarter millimetre.
    enter("edWidth", QStringLiteral("6"));
    // Confirms that 6 mm really brings the modules below the limit. Without that, the check for
    // the message would test nothing.
    ASSERT_LT(code.moduleSizeMm(), CodeShape::kMinScannableModuleMm);
    EXPECT_TRUE(message->isVisibleTo(host.panel()));
    EXPECT_TRUE(message->text().contains(QStringLiteral("too small to scan"))) << message->text().toStdString();
    // Back at 30 mm the message has to go, so it is worked out afresh and not just switched on.
    enter("edWidth", QStringLiteral("30"));
    EXPECT_FALSE(message->isVisibleTo(host.panel()));

    // Light grey on white.
    code.setForeColor(rgbColor(220, 220, 220));
    // The colour was set on the shape directly and not through the panel, so the host has to be
    // refreshed before the panel can judge it.
    host.refresh(&doc, DisplayUnit::Millimetre);
    EXPECT_TRUE(message->text().contains(QStringLiteral("contrast"))) << message->text().toStdString();
}

TEST_F(PanelTest, TheHostKeepsAPanelWhileItsKindStaysAndDropsItWithoutFocus)
{
    auto &a = add<RectangleShape>();
    auto &b = add<EllipseShape>();
    auto &t = add<TextShape>();
    PropertyPanel *first = &show({&a}, &a);
    // A rectangle and an ellipse share a kind, so the very same panel object is kept. A text shape
    // needs another. The pointer is only compared after that, as its panel may be gone.
    EXPECT_EQ(&show({&b}, &b), first);
    EXPECT_NE(&show({&t}, &t), first);
    doc.clearSelection();
    doc.setFocusShape(nullptr);
    host.refresh(&doc, DisplayUnit::Millimetre);
    EXPECT_EQ(host.panel(), nullptr);
}

TEST(CropDialogTest, TheRectangleStaysInsideThePictureAndKeepsItsAspectWhenLocked)
{
    application();
    Bitmap32 picture(400, 200);
    picture.clear(color32(10, 120, 200));
    // The numbers are left, top, right and bottom: a 100 by 100 area in a 400 by 200 picture,
    // starting with the aspect unlocked.
    CropDialog dialog(picture, CropRect{100, 50, 200, 150}, 2.0, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Crop Area"));
    CropView *view = dialog.view();
    // Handle -1 moves the whole area. Shifted by 500 and -80 it would start at 600, -30, so left
    // is held at 300 and top at 0, where the 100 by 100 area just fits.
    view->dragHandle(-1, {0, 0}, {500, -80}); // moved far out: pushed back, size kept
    EXPECT_EQ(dialog.cropRect(), (CropRect{300, 0, 400, 100}));
    view->dragHandle(6, {300, 100}, {250, 150}); // bottom-left corner
    EXPECT_EQ(dialog.cropRect(), (CropRect{250, 0, 400, 150}));
    view->setAspectLocked(true, 2.0);
    // The area was 150 by 150 before the lock. Locking alone has to bring it to 2:1, before any
    // handle is moved.
    const CropRect locked = dialog.cropRect();
    EXPECT_EQ(locked.width(), 2 * locked.height());
    view->dragHandle(3, {400, 0}, {300, 0}); // the right edge: the height follows
    const CropRect after = dialog.cropRect();
    EXPECT_EQ(after.width(), 2 * after.height());
    // The height that follows from the width could push the area over an edge, so the limits are
    // checked again after the drag.
    EXPECT_GE(after.left, 0);
    EXPECT_LE(after.bottom, 200);
}

TEST_F(PanelTest, TheCropDialogChangesTheFramesCrop)
{
    Bitmap32 picture(400, 200);
    picture.clear(color32(200, 30, 30));
    auto &crop = add<CropBitmap>();
    crop.resource().setBitmapNamed(&picture, ".png");
    PropertyPanel &panel = show({&crop}, &crop);
    EXPECT_TRUE(control<QPushButton>("btnCrop")->isVisible());
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<CropDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // With the lock on, a corner drag would have to keep the ratio. Unlocked, the 50 and the
        // 20 arrive unchanged.
        d->findChild<QCheckBox *>(QStringLiteral("chbAspectLock"))->setChecked(false);
        const CropRect before = d->cropRect();
        // Handle 4 is the bottom-right corner, so the drag starts exactly there and moves inwards
        // by 50 and 20.
        d->view()->dragHandle(4, QPointF(before.right, before.bottom), QPointF(before.right - 50, before.bottom - 20));
        d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    const CropRect before = crop.cropRect();
    // Returns once the dialog has closed, so the frame's crop can be read straight after it. The
    // timer above has to be queued first.
    panel.editCrop();
    const CropRect after = crop.cropRect();
    EXPECT_EQ(after.right, before.right - 50);
    EXPECT_EQ(after.bottom, before.bottom - 20);
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

// The Shape tab of the main window follows the focus and a slider drag repaints the card.
TEST(PanelInWindow, TheShapeTabShowsThePanelOfTheFocusedShapeAndSlidersRepaint)
{
    application();
    test::TempDir dir;
    // Both variables point into the temporary folder before the window is built, so settings found
    // through them are not the user's own. Being declared earlier, they also outlast the window.
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    options.documentsFolder = dir.path() / "Documents";
    MainWindow window(options);
    window.show();
    ASSERT_TRUE(window.openDocumentFile(QStringLiteral(VELLORA_RESOURCES_DIR "/samples/text-card.vlx")));
    QApplication::processEvents();
    Document &doc = window.document();
    PanelHost *host = window.shapePanels();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->panel(), nullptr);
    Shape *first = doc.shape(0);
    first->select(true);
    doc.setFocusShape(first);
    // Here the window refreshes its host by itself, and the events have to be processed before the
    // panel can be expected.
    QApplication::processEvents();
    ASSERT_NE(host->panel(), nullptr);
    EXPECT_EQ(host->panel()->objectName().toStdString(), panelObjectName(panelKindFor(*first)));
    auto *alpha = host->panel()->findChild<QSlider *>(QStringLiteral("tbMasterAlpha"));
    ASSERT_NE(alpha, nullptr);
    for (int v = 250; v >= 150; v -= 25) {
        alpha->setValue(v);
        // Events run between the slider steps, so the window can repaint in the middle of the drag
        // and the panel has to survive that.
        QApplication::processEvents();
    }
    EXPECT_EQ(first->masterAlpha(), 150);
    // Another kind of shape takes another panel.
    for (int i = 0; i < doc.shapeCount(); ++i)
        if (panelKindFor(*doc.shape(i)) != panelKindFor(*first)) {
            doc.clearSelection();
            doc.shape(i)->select(true);
            doc.setFocusShape(doc.shape(i));
            QApplication::processEvents();
            ASSERT_NE(host->panel(), nullptr);
            EXPECT_EQ(host->panel()->objectName().toStdString(), panelObjectName(panelKindFor(*doc.shape(i))));
            break;
        }
    doc.clearSelection();
    QApplication::processEvents();
    // Clearing the selection is enough in the window; the focus is not reset here.
    EXPECT_EQ(host->panel(), nullptr);
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

TEST(PanelInWindow, EditingACropFrameOpensTheCropDialog)
{
    application();
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    options.documentsFolder = dir.path() / "Documents";
    MainWindow window(options);
    window.show();
    Document &doc = window.document();
    Bitmap32 picture(300, 300);
    picture.clear(color32(40, 160, 90));
    auto owned = std::make_unique<CropBitmap>();
    CropBitmap &crop = *owned;
    doc.addShape(std::move(owned));
    crop.resource().setBitmapNamed(&picture, ".png");
    crop.select(true);
    doc.setFocusShape(&crop);
    QApplication::processEvents();
    bool shown = false;
    QTimer::singleShot(50, [&shown] {
        auto *d = qobject_cast<CropDialog *>(QApplication::activeModalWidget());
        // The outcome is stored and checked at the end. If the dialog is there, it is closed with
        // OK, so that a call waiting for it can return.
        shown = d != nullptr;
        if (d)
            d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    doc.startEdit(crop);
    // Covers both ways the dialog may open. If startEdit() waits for it, the flag is already set
    // and the loop is skipped; otherwise the events get up to 20 times 20 ms for the timer to
    // fire.
    for (int i = 0; i < 20 && !shown; ++i)
        QTest::qWait(20);
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

TEST(PanelInWindow, PanelsSpeakTheActiveLanguage)
{
    application();
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    options.documentsFolder = dir.path() / "Documents";
    MainWindow window(options);
    window.show();
    // setLanguage() takes a place in the list, not an id, so the id is looked up first. The German
    // captions below depend on this succeeding.
    ASSERT_TRUE(window.setLanguage(window.languages().indexOfId(1031)));
    Document &doc = window.document();
    auto owned = std::make_unique<PolygonText>();
    PolygonText &text = *owned;
    doc.addShape(std::move(owned));
    text.select(true);
    doc.setFocusShape(&text);
    QApplication::processEvents();
    PropertyPanel *panel = window.shapePanels()->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), QStringLiteral("Text hinzufügen"));
    EXPECT_EQ(panel->findChild<QGroupBox *>(QStringLiteral("gbOutline"))->title(), QStringLiteral("Kontur"));
    EXPECT_EQ(panel->findChild<QCheckBox *>(QStringLiteral("datatable"))->text(), QStringLiteral("Daten aus Tabelle"));
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("edFontHeight"))->toolTip(),
              QStringLiteral("Buchstabenhöhe in Punkt, 1 bis 250"));
    QString caption;
    QTimer::singleShot(0, [&caption] {
        // The caption stays empty if no symbol dialog is open at this moment, and the comparison
        // after the click then fails. Rejecting the dialog lets the click return.
        if (auto *d = qobject_cast<SymbolDialog *>(QApplication::activeModalWidget())) {
            caption = d->windowTitle();
            d->reject();
        }
    });
    panel->findChild<QToolButton *>(QStringLiteral("btnSymbol"))->click();
    EXPECT_EQ(caption, QStringLiteral("Symbol einfügen"));
    window.setLanguage(0);
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

TEST(CropDialogTest, TheFramesMaskShowsThroughTheCropArea)
{
    application();
    Bitmap32 picture(200, 100);
    picture.clear(color32(200, 20, 20));
    MaskEffect mask;
    mask.addMask(std::make_unique<Mask>()); // paints nothing: the area shows half through
    CropView plain(picture, CropRect{50, 25, 150, 75});
    // The view gets a pointer to the mask, which is declared before both views and so outlives
    // them.
    CropView masked(picture, CropRect{50, 25, 150, 75}, &mask);
    QImage shots[2];
    int i = 0;
    for (CropView *view : {&plain, &masked}) {
        view->resize(400, 200);
        view->show();
        QApplication::processEvents();
        shots[i++] = view->grab().toImage();
    }
    // The views have the picture's 2:1 shape. Their middle falls in the centre of the crop area,
    // and 20, 20 lies near the corner, outside it.
    const QPoint middle(200, 100), outside(20, 20);
    EXPECT_EQ(QColor(shots[0].pixel(middle)), QColor(200, 20, 20));
    const QColor through(shots[1].pixel(middle));
    EXPECT_NE(through, QColor(200, 20, 20));
    // Half through means the mean of the picture's red and the window's: a window red of 240 would
    // give (200 + 240) / 2 = 220. The tolerance of 3 allows for rounding in the blend.
    EXPECT_NEAR(through.red(), (200 + plain.palette().window().color().red()) / 2, 3);
    // Outside the area both dim the picture alike.
    EXPECT_EQ(shots[0].pixel(outside), shots[1].pixel(outside));
    // Two equal pixels could both be undimmed, so this also checks that the outside differs from
    // the plain picture colour.
    EXPECT_NE(QColor(shots[0].pixel(outside)), QColor(200, 20, 20));
}

} // namespace
} // namespace vellora

/*
 * Drives the effect panel through its own widgets and checks the effects of one rectangle
 * afterwards. A choice in the installed list decides which inlay is shown, and that inlay's
 * controls write to the chosen effect. Changes made directly on the model reach the widgets when
 * the panel is shown again or a line is chosen. The undo stack is the second witness: the tests
 * count its records or step back to see how actions were grouped.
 */
#include "config/language_file.h"
#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/shadow_frame_effects.h"
#include "effects/texture_effect.h"
#include "model/document.h"
#include "shapes/polygon_shape_kinds.h"
#include "shell/effects/effect_inlay.h"
#include "shell/effects/effect_panel.h"
#include "shell/panels/number_box.h"
#include "shell/qt_environment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vellora {
namespace {

// The tests address effects by index: shadow is 0, frame 1 and the CMYK effect 2. The last one is
// on the shape but not in the panel's list.
struct EffectPanelFixture : ::testing::Test {
    EffectPanelFixture()
    {
        doc.view().setClientSize(800, 600);
        auto s = std::make_unique<RectangleShape>();
        s->setDocBounds(10, 10, 30, 20, 0);
        shape = s.get();
        doc.addShape(std::move(s));
        for (const char *c : {"TdtpShadowEffect", "TdtpFrameEffect", "TdtpCMYKEffect"})
            shape->addEffectOfClass(c, true);
        shape->select(true);
        doc.setFocusShape(shape);
        doc.undoStack().setEnabled(false);
        doc.undoStack().setEnabled(true);
        // Collects messages instead of opening a box, which would block the test until somebody
        // closed it.
        panel.inform = [this](const QString &text) { informed.push_back(text); };
        panel.show(&doc);
    }
    // Reads the texts from the list widget and not from the shape, so it shows what the panel
    // chooses to display.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < panel.installedList()->count(); ++i)
            out << panel.installedList()->item(i)->text();
        return out;
    }
    void choose(int line) { panel.installedList()->setCurrentRow(line); }
    // Searches only the inlay on show, so the matching effect has to be chosen first. It gives
    // null when no child has both this name and this type.
    template <class T>
    T *control(const char *name) const
    {
        return panel.inlay()->findChild<T *>(QString::fromLatin1(name));
    }

    // Members are built in the order they are declared, so this line must stay above `panel`,
    // which is a widget.
    QApplication &app = application(); // before the first widget
    Document doc;
    // Only points at the rectangle; the document owns it.
    RectangleShape *shape = nullptr;
    EffectPanel panel;
    QStringList informed;
};

TEST_F(EffectPanelFixture, ListsHideTheProofAndAddingGoesBeforeIt)
{
    EXPECT_EQ(panel.availableList()->count(), 9);
    EXPECT_EQ(lines(), (QStringList{"Shadow", "Frame"}));

    // Without a chosen entry only the information box comes.
    panel.availableList()->setCurrentRow(-1);
    panel.addChosen();
    EXPECT_EQ(informed.size(), 1);
    EXPECT_EQ(shape->effectCount(), 3);

    panel.availableList()->setCurrentRow(6); // Gradient
    panel.addChosen();
    ASSERT_EQ(shape->effectCount(), 4);
    // The new effect takes index 2 and pushes the CMYK effect to 3, so the proof stays last.
    EXPECT_EQ(shape->effect(2)->className(), "TdtpGradientEffect");
    EXPECT_EQ(shape->effect(3)->className(), "TdtpCMYKEffect");
    EXPECT_EQ(lines(), (QStringList{"Shadow", "Frame", "Gradient"}));
    // Adding also chooses the new line, and the inlay follows at once.
    EXPECT_EQ(panel.installedList()->currentRow(), 2);
    EXPECT_EQ(panel.inlay()->kind(), EffectInlay::Kind::Gradient);
    EXPECT_EQ(panel.inlay()->findChild<QLabel *>(QStringLiteral("lbName"))->text(), QStringLiteral("  Gradient"));

    // The chosen effect moves up with its choice; the remove and up buttons need a choice.
    panel.moveChosen(-1);
    EXPECT_EQ(lines(), (QStringList{"Shadow", "Gradient", "Frame"}));
    EXPECT_EQ(panel.installedList()->currentRow(), 1);
    // Row -1 clears the choice. The remove and the move after it must do nothing, so the count
    // stays at four.
    choose(-1);
    panel.removeChosen();
    panel.moveChosen(-1);
    EXPECT_EQ(shape->effectCount(), 4);

    // Unchecking a line disables its effect; each action undoes on its own.
    panel.installedList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(shape->effect(0)->isEnabled());
    doc.undo();
    EXPECT_TRUE(shape->effect(0)->isEnabled());
    // The first undo took back the unchecking; these two take back the move and the adding. That
    // works only if the two calls without a choice left no records.
    doc.undo();
    doc.undo();
    // The list is filled again from the shape before it is compared.
    panel.show(&doc);
    EXPECT_EQ(lines(), (QStringList{"Shadow", "Frame"}));
}

// The box of adding without a choice speaks the language file's translation set, with a
// single Yes button.
TEST_F(EffectPanelFixture, TheNoChoiceBoxUsesTheLanguagesSet)
{
    // With no `inform` set, the panel opens a real message box.
    panel.inform = nullptr;
    // Stands in for the language file: two names get their own answer and the others their
    // fallback. The "2" for "warning" selects the set whose Yes reads "&Ja", while the title stays
    // "Information".
    panel.constantText = [](const char *name, const QString &fallback) {
        if (QLatin1String(name) == QLatin1String("warning"))
            return QStringLiteral("2");
        if (QLatin1String(name) == QLatin1String("efects"))
            return QStringLiteral("Bitte zuerst einen Effekt wählen.");
        return fallback;
    };
    QString title, text, yes;
    int buttons = 0;
    // addChosen blocks in the box's own event loop, so the timer has to be set beforehand and
    // fires inside that loop. The box is read before the click, because the click closes it.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            buttons = int(box->buttons().size());
            if (QAbstractButton *b = box->button(QMessageBox::Yes)) {
                yes = b->text();
                b->click();
            }
        }
    });
    panel.availableList()->setCurrentRow(-1);
    panel.addChosen();
    EXPECT_EQ(title, QStringLiteral("Information"));
    EXPECT_EQ(text, QStringLiteral("Bitte zuerst einen Effekt wählen."));
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(yes, QStringLiteral("&Ja"));
    EXPECT_EQ(shape->effectCount(), 3);
}

TEST_F(EffectPanelFixture, TheInlayIsKeptForTheSameKindAndFollowsTheChoice)
{
    choose(0);
    // Kept to compare addresses: a refill must give back this very inlay, not just one of the same
    // kind.
    EffectInlay *shadowInlay = panel.inlay();
    EXPECT_EQ(shadowInlay->kind(), EffectInlay::Kind::Shadow);
    panel.show(&doc);
    EXPECT_EQ(panel.inlay(), shadowInlay); // kept across refills, the choice too
    EXPECT_EQ(panel.installedList()->currentRow(), 0);
    choose(1);
    EXPECT_EQ(panel.inlay()->kind(), EffectInlay::Kind::Frame);
    EXPECT_EQ(panel.inlay()->effect(), shape->effect(1));
}

TEST_F(EffectPanelFixture, TheShadowPadAndSliders)
{
    auto *shadow = static_cast<ShadowEffect *>(shape->effect(0));
    // Negative x is left and positive y is down, so this shadow falls to the lower left. The depth
    // box shows the 0.4 as 4.0.
    shadow->setDeltaX(-0.4f);
    shadow->setDeltaY(0.4f);
    doc.undoStack().setEnabled(false);
    doc.undoStack().setEnabled(true);
    choose(0);
    EXPECT_EQ(panel.inlay()->pressedDirection(), int(6)); // down-left
    EXPECT_EQ(control<NumberBox>("seDepth")->value(), 4.0);
    // Adds up the checked buttons, to show that exactly one direction is pressed.
    int pressed = 0;
    for (QToolButton *b : panel.inlay()->findChild<QWidget *>(QStringLiteral("pnlDirection"))->findChildren<QToolButton *>())
        pressed += b->isChecked();
    EXPECT_EQ(pressed, 1);

    // Up clears the sideways part and turns y to -0.4, so the depth of 0.4 is kept.
    control<QAbstractButton>("sbUp")->click();
    EXPECT_FLOAT_EQ(shadow->deltaX(), 0.f);
    EXPECT_FLOAT_EQ(shadow->deltaY(), -0.4f);

    // A drag over the blur slider is one undo record; its label follows.
    auto *blur = control<QSlider>("tbBlur");
    // Counted after the direction click, so that only the slider's records are measured.
    const int records = doc.undoStack().undoCount();
    for (int v : {300, 320, 340, 400})
        blur->setValue(v);
    EXPECT_FLOAT_EQ(shadow->blur(), 6.f);
    EXPECT_EQ(doc.undoStack().undoCount(), records + 1);
    doc.undo();
    EXPECT_NEAR(shadow->blur(), 0.4f, 1e-6); // as it was before the drag
}

TEST_F(EffectPanelFixture, ContrastEndsAndTextureResolution)
{
    panel.availableList()->setCurrentRow(1);
    panel.addChosen();
    auto *bc = dynamic_cast<BrightContrEffect *>(panel.inlay()->effect());
    ASSERT_NE(bc, nullptr);
    auto *contrast = control<QSlider>("tbContrast");
    // The scale has two halves: -1000 to 0 covers contrast 0 to 1, and 0 to 1000 covers 1 to 4. A
    // slider set to the value it already has sends no signal, so 0 comes after an end position.
    for (const auto &[position, value] : std::vector<std::pair<int, float>>{{1000, 4.f}, {-1000, 0.f}, {0, 1.f}}) {
        contrast->setValue(position);
        EXPECT_FLOAT_EQ(bc->contrast(), value) << position;
    }

    panel.availableList()->setCurrentRow(8);
    panel.addChosen();
    auto *texture = dynamic_cast<TextureEffect *>(panel.inlay()->effect());
    ASSERT_NE(texture, nullptr);
    // 11.811 dots per millimetre times 25.4 is 299.9994, which the box must show as 300. The value
    // is set on the effect itself, so the panel has to be shown again.
    texture->setRenderDpm(11.811f);
    panel.show(&doc);
    auto *dpi = control<NumberBox>("seTextureDpi");
    EXPECT_EQ(dpi->value(), 300.0);
    dpi->setValue(600);
    // The signal is sent by hand because no key press or focus change confirms the number here.
    // 600 DPI become about 23.622 dots per millimetre.
    Q_EMIT dpi->applied();
    EXPECT_NEAR(texture->renderDpm(), 600 / 25.4, 1e-4);
    // A texture file that does not exist changes nothing.
    const int records = doc.undoStack().undoCount();
    panel.inlay()->loadTexture(QStringLiteral("/no/such/texture.png"));
    EXPECT_EQ(doc.undoStack().undoCount(), records);
}

TEST_F(EffectPanelFixture, EveryInlayIsNamedAndTranslated)
{
    std::vector<LanguageFile> languages;
    for (const char *file : {"deutsch.lng", "francais.lng"})
        languages.push_back(LanguageFile::load(std::filesystem::path(VELLORA_RESOURCES_DIR) / "languages" / file));
    // A set, because effects can share an inlay kind: the nine rows give only eight.
    std::set<EffectInlay::Kind> kinds;
    for (int row = 0; row < 9; ++row) {
        panel.availableList()->setCurrentRow(row);
        panel.addChosen();
        kinds.insert(panel.inlay()->kind());
        QStringList texts;
        for (QWidget *w : panel.findChildren<QWidget *>()) {
            // Keeps the named widgets that a person can see and reach with Tab, and drops Qt's
            // internal ones.
            if (!w->isVisibleTo(&panel) || !(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty() ||
                w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
            texts << w->toolTip();
            // Buttons with a single character carry a symbol or nothing that needs translating.
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().size() > 1)
                texts << b->text();
            if (auto *c = qobject_cast<QComboBox *>(w); c && w->objectName() == QLatin1String("cbbDirection"))
                for (int i = 0; i < c->count(); ++i)
                    texts << c->itemText(i);
        }
        for (QLabel *l : panel.findChildren<QLabel *>())
            if (l->isVisibleTo(&panel) && !l->property("vellora_dynamic").toBool())
                texts << l->text();
        for (int i = 0; i < panel.availableList()->count(); ++i)
            texts << panel.availableList()->item(i)->text();
        for (const LanguageFile &lang : languages)
            for (const QString &t : texts) {
                // Labels can have leading spaces, as in "  Gradient", while the language file is
                // asked for the bare text.
                const QString key = t.trimmed();
                if (key.size() > 1) {
                    // Checks only that an entry exists, not what it says.
                    EXPECT_TRUE(lang.texts.count(key.toStdString())) << lang.name << ": " << key.toStdString();
                }
            }
    }
    EXPECT_EQ(kinds.size(), 8u); // every inlay kind was shown
}

} // namespace
} // namespace vellora

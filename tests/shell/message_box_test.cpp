/*
 * Builds message boxes without showing them and reads back the title, icon and button captions
 * they were given. A string constant goes through messageSetFromConstant to a set of captions, and
 * buildMessageBox turns that set into a box. A second part walks the sets by index and then builds
 * a custom box, whose title must not come from the warning caption.
 */
#include "shell/message_box.h"
#include "shell/qt_environment.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(MessageBox, TheWarningConstantPicksTitleAndButtonCaptions)
{
    // Qt needs its application object before a widget such as QMessageBox is made.
    application();
    struct Case {
        const char *constant;
        const char *title, *yes, *no, *cancel;
    };
    // Blanks around the number are ignored, as " 3 " shows. The captions are UTF-8 and go through
    // fromUtf8 below, or letters such as the one in "Ostrzeżenie" would not compare.
    const Case cases[] = {
        {"2", "Warnung", "&Ja", "&Nein", "Abbrechen"},
        {" 3 ", "Avertissement", "&Oui", "&Non", "Annuler"},
        {"4", "Ostrzeżenie", "&Tak", "&Nie", "Anuluj"},
        {"21", "Upozorenje", "&Da", "&Ne", "Odustani"},
        // Outside 1 to 21, or not a number at all: English.
        {"0", "Warning", "&Yes", "&No", "Cancel"},
        {"22", "Warning", "&Yes", "&No", "Cancel"},
        {"1031", "Warning", "&Yes", "&No", "Cancel"},
        {"zwei", "Warning", "&Yes", "&No", "Cancel"},
        {"", "Warning", "&Yes", "&No", "Cancel"},
    };
    for (const Case &c : cases) {
        const auto box = buildMessageBox(nullptr, QStringLiteral("Save changes?"), MessageKind::Warning,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                         messageSetFromConstant(c.constant));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title)) << c.constant;
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QString::fromUtf8(c.yes)) << c.constant;
        EXPECT_EQ(box->button(QMessageBox::No)->text(), QString::fromUtf8(c.no)) << c.constant;
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QString::fromUtf8(c.cancel)) << c.constant;
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->button(QMessageBox::Ok), nullptr); // only the buttons asked for
    }
    // Every set names every caption; a custom box takes the application's name as title.
    for (int i = 1; i <= kMessageSetCount; ++i) {
        // Sets count from 1, so the loop includes kMessageSetCount itself.
        const MessageSet &s = messageSet(i);
        for (std::string_view v : {s.warning, s.error, s.information, s.confirmation, s.yes, s.no, s.ok, s.cancel,
                                   s.abort, s.retry, s.ignore, s.all, s.noToAll, s.yesToAll, s.help, s.close})
            EXPECT_FALSE(v.empty()) << s.language;
    }
    const auto custom =
        buildMessageBox(nullptr, QStringLiteral("x"), MessageKind::Custom, QMessageBox::Ok, messageSet(2));
    EXPECT_FALSE(custom->windowTitle().isEmpty());
    // Set 2 has "Warnung" as its warning title.
    EXPECT_NE(custom->windowTitle(), QStringLiteral("Warnung"));
}

} // namespace
} // namespace vellora

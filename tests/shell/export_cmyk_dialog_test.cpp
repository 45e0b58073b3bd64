// The "Export CMYK" window in real widgets on the offscreen platform, with the real profiles,
// the real converter and the sample card.
#include "config/language_file.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "print/cmyk_jpeg.h"
#include "print/image_export.h"
#include "raster/image_filer.h"
#include "shell/export/export_cmyk_dialog.h"
#include "shell/export/page_image_export.h"
#include "shell/mainwindow/main_window.h"
#include "shell/qt_environment.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace vellora {
namespace {

namespace fs = std::filesystem;

// The resource folder is a string literal macro, so the compiler joins it with the path.
const std::string kCard = VELLORA_RESOURCES_DIR "/samples/text-card.vlx";

// Gives each test its own folder, settings location and loaded card. `dir` must be declared first:
// the two variables take their values from its path, and it is destroyed after them.
struct ExportDialogFixture : ::testing::Test {
    test::TempDir dir;
    // Sends settings and application data below the temporary folder, so the tests neither read
    // nor change those of the person running them.
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    Document card;

    ExportDialogFixture()
    {
        // The environment is already redirected here, since members are built before the
        // constructor's body runs.
        application();
        loadVlxFile(card, kCard);
        card.setCurrentPageIndex(0);
    }
    // Reports a missing widget by name but still returns null. googletest's ASSERT macros can't be
    // used in a function that returns a value, so a caller that wants to stop has to check the
    // pointer itself.
    template <class T>
    static T *child(QWidget *w, const char *name)
    {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(ExportDialogFixture, ControlsStartAsTheWindowDescribesAndHaveNamesAndHints)
{
    ExportCmykDialog dialog(dir.path(), scanProfiles());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export CMYK"));
    auto *rgb = child<QComboBox>(&dialog, "srgbprofil");
    auto *cmyk = child<QComboBox>(&dialog, "scmykprofil");
    auto *intent = child<QComboBox>(&dialog, "sintent");
    auto *quality = child<QSlider>(&dialog, "sTrackBar1");
    auto *qualityLabel = child<QLabel>(&dialog, "squal");
    auto *dpi = child<QComboBox>(&dialog, "sComboBox1");
    ASSERT_TRUE(rgb && cmyk && intent && quality && qualityLabel && dpi);
    // The number of profiles depends on the machine, so the test asks only for at least one of
    // each kind.
    EXPECT_GT(rgb->count(), 0);
    EXPECT_GT(cmyk->count(), 0);
    EXPECT_TRUE(rgb->currentText().contains(QStringLiteral("sRGB"))) << rgb->currentText().toStdString();
    EXPECT_EQ(intent->count(), 4);
    EXPECT_EQ(intent->currentText(), QStringLiteral("Perceptual"));
    EXPECT_EQ(dpi->currentText(), QStringLiteral("300"));
    EXPECT_EQ(dpi->count(), 2);
    EXPECT_EQ(quality->value(), 100);
    EXPECT_EQ(qualityLabel->text(), QStringLiteral("100%"));
    // Moving the slider must update the label by itself; nothing else is called in between.
    quality->setValue(80);
    EXPECT_EQ(qualityLabel->text(), QStringLiteral("80%"));
    EXPECT_EQ(child<QCheckBox>(&dialog, "sblackpoint")->text(), QStringLiteral("Use Black Point Compensation"));
    EXPECT_EQ(child<QCheckBox>(&dialog, "semprof")->text(), QStringLiteral("Include Profile"));
    EXPECT_EQ(child<QPushButton>(&dialog, "sButton1")->text(), QStringLiteral("Save as JPEG (CMYK)"));
    EXPECT_EQ(child<QPushButton>(&dialog, "sButton2")->text(), QStringLiteral("Close"));
    EXPECT_EQ(child<QProgressBar>(&dialog, "progsave")->maximum(), 10);

    // Read after the slider was moved, so it has to carry 80 and not the starting 100. The profile
    // is compared with the entry's data, not with the text shown.
    const CmykConversion c = dialog.conversion();
    EXPECT_EQ(c.rgbProfile, rgb->currentData().toString().toStdString());
    EXPECT_EQ(c.quality, 80);

    // Every control a person reaches says what it is, in every shipped language.
    std::vector<QString> texts{dialog.windowTitle()};
    // Collects the texts a translator has to cover, starting from the title. findChildren also
    // goes into nested widgets, and the leading "s" picks out the dialog's own controls.
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel *>(w) ||
            !w->objectName().startsWith(QLatin1Char('s')))
            continue;
        if (w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        texts.push_back(w->accessibleName());
        texts.push_back(w->toolTip());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts.push_back(b->text());
    }
    // Labels marked as dynamic, whose text has no fixed entry to look up, are left out.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (!l->property("vellora_dynamic").toBool())
            texts.push_back(l->text());
    for (int i = 0; i < intent->count(); ++i)
        texts.push_back(intent->itemText(i));
    // Each text is its own key in the language file, so a changed caption fails here until both
    // files have it.
    for (const char *file : {"deutsch.lng", "francais.lng"}) {
        const LanguageFile lang = LanguageFile::load(fs::path(VELLORA_RESOURCES_DIR) / "languages" / file);
        for (const QString &text : texts)
            EXPECT_TRUE(lang.texts.count(text.trimmed().toStdString())) << file << ": " << text.toStdString();
    }
}

TEST_F(ExportDialogFixture, ExportsTheCardPageAndReportsFailures)
{
    ExportCmykDialog dialog(dir.path(), scanProfiles());
    dialog.setSource(ExportSource::CardPage, &card);
    dialog.show();
    // Turned on so that the file must contain profile bytes, which are checked below.
    child<QCheckBox>(&dialog, "semprof")->setChecked(true);
    const QString out = QString::fromStdString(dir.file("card cmyk.jpg"));
    // The call returns only when the export has ended, so the file can be inspected right after
    // it. On failure the dialog's own message goes into the test output.
    ASSERT_TRUE(dialog.exportTo(out, true)) << dialog.lastError().toStdString();
    const JpegFileInfo info = inspectJpegFile(out.toStdString());
    // The expected pixels are computed from the page's size at 300 DPI, so the test holds even if
    // the sample card is changed.
    const ExportImageSize size = exportImageSize(card.page(0)->docWidth(), card.page(0)->docHeight(), 300);
    EXPECT_TRUE(info.cmyk);
    EXPECT_EQ(info.components, 4);
    EXPECT_GT(info.iccBytes, 0u);
    EXPECT_EQ(info.width, size.width);
    EXPECT_EQ(info.height, size.height);
    ASSERT_NE(dialog.renderedImage(), nullptr);
    EXPECT_FALSE(child<QProgressBar>(&dialog, "progsave")->isVisible());
    const fs::path appData = dir.path() / "config" / "Tarnwick" / "Vellora";
    // Passes whether the folder was never made or was made and emptied again.
    EXPECT_TRUE(!fs::exists(appData) || fs::is_empty(appData)) << "no temporary file is left";

    // A new resolution draws the page again at that resolution.
    child<QComboBox>(&dialog, "sComboBox1")->setCurrentIndex(1);
    ASSERT_NE(dialog.renderedImage(), nullptr);
    // Only the width is compared, so the height passed here is a mere filler of 1.
    EXPECT_EQ(dialog.renderedImage()->width(), exportImageSize(card.page(0)->docWidth(), 1, 600).width);

    // Closing lets go of the picture and the source.
    dialog.reject();
    // The dialog object lives on after closing, so the picture and the source must be dropped by
    // the closing itself.
    EXPECT_EQ(dialog.renderedImage(), nullptr);
    EXPECT_EQ(dialog.source(), ExportSource::None);

    // Without installed profiles the export says why, and writes nothing.
    ExportCmykDialog empty(dir.path(), {});
    empty.setSource(ExportSource::CardPage, &card);
    const QString none = QString::fromStdString(dir.file("none.jpg"));
    EXPECT_FALSE(empty.exportTo(none, true));
    EXPECT_EQ(empty.lastError(), QStringLiteral("No RGB profile is chosen"));
    EXPECT_FALSE(fs::exists(none.toStdString()));
}

TEST_F(ExportDialogFixture, TheCancelButtonStopsALongConversion)
{
    // A converter on PATH that takes its time: the window stays responsive and Cancel ends it.
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    // `exec` puts sleep in the place of the shell, so ending the started process ends the sleep
    // too and leaves no child running.
    test::writeFile(bin / "jpgicc", "#!/bin/sh\nexec sleep 30\n");
    // Without the execute permission the script would not be found as a program on PATH.
    fs::permissions(bin / "jpgicc", fs::perms::owner_all);
    // The script's folder comes first and so wins over an installed converter. The system folders
    // stay on the path because the script needs `sleep` from there.
    test::ScopedEnv path{"PATH", bin.string() + ":/usr/bin:/bin"};

    ExportCmykDialog dialog(dir.path(), scanProfiles());
    dialog.setSource(ExportSource::CardPage, &card);
    dialog.show();
    auto *cancel = child<QPushButton>(&dialog, "btnCancelExport");
    auto *close = child<QPushButton>(&dialog, "sButton2");
    bool sawRunning = false;
    // Fires during exportTo, which therefore has to keep handling events while the converter runs.
    // The 300 milliseconds are far less than the 30 seconds of the script.
    QTimer::singleShot(300, [&] {
        // The state is noted before the click, because after exportTo returns the buttons are back
        // as they were.
        sawRunning = dialog.isExporting() && cancel->isVisible() && !close->isEnabled();
        cancel->click();
    });
    const QString out = QString::fromStdString(dir.file("slow.jpg"));
    EXPECT_FALSE(dialog.exportTo(out, true));
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(dialog.lastError(), QStringLiteral("The export was cancelled."));
    EXPECT_FALSE(fs::exists(out.toStdString()));
    EXPECT_FALSE(dialog.isExporting());
    // A cancelled export must leave the window usable: Close works again and Cancel is hidden.
    EXPECT_TRUE(close->isEnabled());
    EXPECT_FALSE(cancel->isVisible());
}

TEST_F(ExportDialogFixture, TheMainWindowExportsItsPageAsPicturesAndOpensTheCmykWindow)
{
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    // Kept inside the temporary folder, so the window doesn't touch real documents.
    options.documentsFolder = dir.path() / "Documents";
    MainWindow window(options);
    window.show();
    ASSERT_TRUE(window.openDocumentFile(QString::fromStdString(kCard)));
    auto *menu = window.findChild<QMenu *>(QStringLiteral("ExportasImage1"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    // Separators are skipped, but the order of the remaining entries counts in the comparison.
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("300 DPI"), QStringLiteral("600 DPI"), QStringLiteral("1200 DPI"),
                                  QStringLiteral("CMYK Export")}));

    // The command opens the window modally on the card's page; it is made once.
    ExportCmykDialog *seen = nullptr;
    ExportSource source = ExportSource::None;
    // The second round checks that the command brings back the same window and gives it the source
    // again, which closing had cleared.
    for (int round = 0; round < 2; ++round) {
        // trigger() returns only after the modal window is closed, so the check and the click on
        // Close are queued beforehand and run inside the window's event loop.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<ExportCmykDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            if (seen) {
                EXPECT_EQ(d, seen);
            }
            seen = d;
            // Read before the click, since closing sets the source back to None.
            source = d->source();
            d->findChild<QPushButton *>(QStringLiteral("sButton2"))->click();
        });
        window.action("acCmykExport")->trigger();
        EXPECT_EQ(source, ExportSource::CardPage);
    }
    EXPECT_EQ(seen->source(), ExportSource::None);

    // The picture export writes the format the name asks for, at the size the DPI gives.
    const QString png = QString::fromStdString(dir.file("page.png"));
    // An empty string means success; otherwise the result is the message. That is why the unknown
    // ending "xyz" below must give a text that isn't empty.
    EXPECT_EQ(exportPageImage(window.document(), 300, png), QString());
    Bitmap32 back;
    ImageFiler filer;
    filer.setFileName(png.toStdString());
    // The file is read back through the program's own loader, so the width is that of the stored
    // picture and not of the one in memory.
    filer.load(&back);
    const Page *page = window.document().currentPage();
    EXPECT_EQ(back.width(), exportImageSize(page->docWidth(), page->docHeight(), 300).width);
    EXPECT_FALSE(exportPageImage(window.document(), 300, QString::fromStdString(dir.file("page.xyz"))).isEmpty());
    EXPECT_TRUE(exportImageFilter().startsWith(QStringLiteral("All Files (*.bmp *.dib *.jpg")))
        << exportImageFilter().toStdString();
}

} // namespace
} // namespace vellora

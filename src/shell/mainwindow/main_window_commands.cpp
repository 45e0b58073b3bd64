// The main window's commands that bring pictures in and out: pictures and clip-art from
// files, backgrounds, pictures pasted from other programs, the side exported as a picture,
// and the soft-proof preview of the CMYK tab.
#include "color/icc_profile.h"
#include "edit/arrange.h"
#include "edit/edit_controller.h"
#include "edit/picture_commands.h"
#include "effects/color_effects.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/page.h"
#include "model/resources/resource.h"
#include "raster/raster_registry.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/picture/exposed_metafile.h"
#include "shapes/polygon_shape_kinds.h"
#include "shell/document_view.h"
#include "shell/export/page_image_export.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/main_window.h"
#include "shell/qt_pictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vellora {

namespace {

// The picture formats of the open and save dialogs: the usual card formats, then whatever
// else the raster registry reads.
struct PictureFormat {
    // Handed whole to the translator and then used as a complete filter entry, so it has to carry
    // its own pattern in brackets.
    const char *caption;
    // Also the key that keeps the registry from listing a format twice. It is compared as exact
    // text, so it must be spelled the way the registry spells it.
    const char *pattern;
};
constexpr PictureFormat kPictureFormats[] = {
    {"JPEG Image File (*.jpg)", "*.jpg"},
    {"Portable Network Graphic (*.png)", "*.png"},
    {"Bitmaps (*.bmp)", "*.bmp"},
    {"PDF file (*.pdf)", "*.pdf"},
    {"Gif Image file (*.gif)", "*.gif"},
    {"TIFF file (*.tif)", "*.tif"},
    {"DCX file (*.dcx)", "*.dcx"},
    {"ZSoft PC Paintbrush (*.pcc)", "*.pcc"},
    {"ZSoft PC Paintbrush (*.pcx)", "*.pcx"},
    {"Truevision Targa (*.afi)", "*.afi"},
    {"Truevision Vista (*.vst)", "*.vst"},
    {"Truevision Targa (*.tga)", "*.tga"},
    {"Portable Bitmap (*.pbm)", "*.pbm"},
    {"Portable Greymap (*.pgm)", "*.pgm"},
    {"Portable Pixelmap (*.ppm)", "*.ppm"},
    {"HCK Image (*.hck)", "*.hck"},
    {"Icons (*.ico)", "*.ico"},
};

// Works on the text of the path, so the file need not exist yet: "/home/a/card.png" gives
// "/home/a".
QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

std::filesystem::path toPath(const QString &path) { return std::filesystem::path(path.toStdString()); }

} // namespace

// Builds the filter string for the picture dialogs. Patterns collects every pattern seen so far
// and entries the rows, and a registry entry contributes just the patterns that are still new.
// With "*.jpg" in the table, an entry listing "*.jpg;*.jpeg" gets a row showing "*.jpeg" alone.
QString MainWindow::pictureFilter()
{
    QStringList patterns, entries;
    for (const PictureFormat &f : kPictureFormats) {
        patterns << QString::fromLatin1(f.pattern);
        entries << QCoreApplication::translate("vellora", f.caption);
    }
    for (const RasterClassHolder &entry : RasterRegistry::global().entries()) {
        QStringList own;
        for (const QString &p : QString::fromStdString(rasterPatternList(entry.extensions)).split(QLatin1Char(';')))
            if (!p.isEmpty() && !patterns.contains(p))
                own << p;
        // Everything this entry reads is already offered, and a row with empty brackets would
        // match nothing.
        if (own.isEmpty())
            continue;
        // Added after the whole entry is split, so the entries that follow are checked against it
        // too.
        patterns << own;
        entries << QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.description), own.join(QLatin1Char(' ')));
    }
    // Has to come after both loops because it joins the patterns they gathered. Being the first
    // row, it is the filter the dialog starts with.
    entries.prepend(QCoreApplication::translate("vellora", "All Files") +
                    QStringLiteral(" (%1)").arg(patterns.join(QLatin1Char(' '))));
    // Qt separates the rows of a filter string with a double semicolon; single spaces separate the
    // patterns within one row.
    return entries.join(QStringLiteral(";;"));
}

// Returns the chosen path, or an empty string when the user cancels, which is what the callers
// test for.
QString MainWindow::chooseFile(const QString &title, const QString &folder, const QString &filter, bool save)
{
    // A fileDialog function, when set, replaces the dialog altogether. Its result is passed on as
    // it is, without the default suffix set below.
    if (fileDialog)
        return fileDialog(title, folder, filter, save);
    QFileDialog dialog(this, title, folder, filter);
    dialog.setObjectName(save ? QStringLiteral("SavePictureDialog1") : QStringLiteral("OpenPictureDialog1"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening demands a file that exists, while saving must accept a new name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void MainWindow::showCommandError(const QString &message)
{
    showStatusText(message);
    QMessageBox::warning(this, tr("Vellora"), message);
}

// Failures of either reader arrive as exceptions and end here: the user has been told by the time
// false comes back, so callers just give up and drop the frame.
bool MainWindow::readPictureInto(CropBitmap &frame, const QString &path)
{
    try {
        // The registry's own readers go first, and Qt is the fallback for files they do not take.
        if (registryReadsPictureFile(path.toStdString()))
            loadPictureFile(frame, path.toStdString());
        else
            setPicture(frame, readPictureWithQt(path));
        return true;
    } catch (const std::exception &e) {
        showCommandError(QString::fromUtf8(e.what()));
        return false;
    }
}

// ---- Pictures and clip-art ------------------------------------------------------------------

void MainWindow::addPictureCommand()
{
    const QString path =
        chooseFile(tr("Add Image"), QString::fromStdString(m_folders.cliparts.string()), pictureFilter(), false);
    // The result can be ignored because a failed read has already been shown to the user.
    if (!path.isEmpty())
        (void)beginAddPicture(path);
}

bool MainWindow::beginAddPicture(const QString &path)
{
    // The folder is remembered before the read, so the next dialog opens there even if this file
    // turns out to be unreadable. A path that does not exist leaves the old folder in place.
    if (QFileInfo::exists(path))
        m_folders.cliparts = toPath(folderOf(path));
    // The frame belongs to this function until addShape takes it. On a failed read it is simply
    // destroyed and the document stays untouched.
    auto frame = std::make_unique<CropBitmap>();
    if (!readPictureInto(*frame, path))
        return false;
    addShape(std::move(frame), true);
    return true;
}

void MainWindow::addMetafileCommand()
{
    // Shares the clip-art folder with the picture command, but has its own filter because
    // pictureFilter is built for raster formats.
    const QString path = chooseFile(tr("Add Metafile"), QString::fromStdString(m_folders.cliparts.string()),
                                    tr("Metafiles (*.wmf *.emf)") + QStringLiteral(";;") + tr("All Files (*)"), false);
    if (!path.isEmpty())
        (void)beginAddMetafile(path);
}

bool MainWindow::beginAddMetafile(const QString &path)
{
    if (QFileInfo::exists(path))
        m_folders.cliparts = toPath(folderOf(path));
    auto clip = std::make_unique<ExposedMetafile>();
    try {
        clip->resource().loadFromFile(path.toStdString());
        // Held while the loaded object is tested. Its scope ends with the try block, so the lock
        // is released before the clip is moved into the document.
        ResourceLock lock(clip->resource());
        // A load that ends without an object counts as a failure too, otherwise an empty shape
        // would be added.
        if (!clip->resource().object())
            throw Error("no picture in it");
    } catch (const std::exception &e) {
        showCommandError(tr("The metafile \"%1\" cannot be read: %2").arg(QFileInfo(path).fileName(), e.what()));
        return false;
    }
    addShape(std::move(clip), true);
    return true;
}

// ---- Backgrounds ----------------------------------------------------------------------------

void MainWindow::backgroundPictureCommand()
{
    // While settings are being put into the controls, a command set off by them must not change
    // the document.
    if (m_applyingSettings || !m_doc->currentPage())
        return;
    // Done before the dialog opens, so the selection is gone even if the user then cancels.
    m_controller->endInteraction();
    m_doc->clearSelection();
    const QString path =
        chooseFile(tr("Back ground"), QString::fromStdString(m_folders.backgrounds.string()), pictureFilter(), false);
    if (!path.isEmpty())
        (void)setBackgroundPicture(path);
}

bool MainWindow::setBackgroundPicture(const QString &path)
{
    // Tested before the file is read: without a page the answer is false and no message appears.
    if (!m_doc->currentPage())
        return false;
    auto frame = std::make_unique<CropBitmap>();
    if (!readPictureInto(*frame, path))
        return false;
    // Unlike the clip-art folder, this one changes only once the picture has been read.
    m_folders.backgrounds = toPath(folderOf(path));
    m_controller->endInteraction();
    Shape *placed = placeBackground(*m_doc, std::move(frame));
    // Sent after the background is in the document, so listeners get a shape that is already
    // placed.
    m_doc->onShapeInsertClosed.emit(placed);
    return true;
}

void MainWindow::addColorBackground()
{
    if (m_applyingSettings || !m_doc->currentPage())
        return;
    m_controller->endInteraction();
    Shape *placed = placeBackground(*m_doc, makeColorBackground());
    m_doc->onShapeInsertClosed.emit(placed);
}

// ---- Paste ----------------------------------------------------------------------------------

void MainWindow::pasteFromClipboard()
{
    // A picture on the clipboard wins over the document's own paste, which is used when
    // clipboardPicture returns an empty bitmap.
    m_controller->endInteraction();
    m_doc->clearSelection();
    const Bitmap32 picture = clipboardPicture();
    if (picture.isEmpty()) {
        m_doc->paste();
        // The last shape in the document takes the focus and the selection. An empty document has
        // no last shape, and the index would be -1.
        if (m_doc->shapeCount() > 0) {
            Shape *last = m_doc->shape(m_doc->shapeCount() - 1);
            m_doc->setFocusShape(last);
            if (!last->isSelected())
                last->select(true);
        }
        refreshAll();
        return;
    }
    // No signal goes out when pastePicture returns no shape.
    if (Shape *added = pastePicture(*m_doc, picture))
        m_doc->onShapeInsertClosed.emit(added);
}

// ---- Export as image ------------------------------------------------------------------------

void MainWindow::buildExportMenu(QMenu *menu, bool withCmyk)
{
    // Whole captions, so a language switch finds each of them.
    const struct {
        int dpi;
        QString caption, tip;
    } resolutions[] = {
        {300, tr("300 DPI"), tr("Export the side as a picture at 300 dots per inch")},
        {600, tr("600 DPI"), tr("Export the side as a picture at 600 dots per inch")},
        {1200, tr("1200 DPI"), tr("Export the side as a picture at 1200 dots per inch")},
    };
    for (const auto &r : resolutions) {
        QAction *a = menu->addAction(r.caption);
        // The last digit tells the two kinds of menu apart: 300 dpi is "N300DPI1" in the menu with
        // CMYK and "N300DPI2" in the one without.
        a->setObjectName(QStringLiteral("N%1DPI%2").arg(r.dpi).arg(withCmyk ? 1 : 2));
        a->setToolTip(r.tip);
        // The dpi is copied into the lambda, because the array that r refers to is gone by the
        // time the action is triggered.
        connect(a, &QAction::triggered, this, [this, dpi = r.dpi] { exportPageCommand(dpi); });
    }
    if (withCmyk) {
        QAction *cmyk = menu->addAction(tr("CMYK Export"));
        cmyk->setObjectName(QStringLiteral("CMYKExport1"));
        cmyk->setToolTip(tr("Export the side as a CMYK JPEG"));
        connect(cmyk, &QAction::triggered, this, [this] { exportCmyk(); });
    }
}

void MainWindow::exportPageCommand(int dpi)
{
    // The frame of the bleed is a guide on screen, never part of the picture.
    const bool showBleed = m_showBleed->isChecked();
    setShowBleed(false);
    const QString path = chooseFile(tr("Export as Image..."), QString::fromStdString(m_folders.documents.string()),
                                    pictureFilter(), true);
    if (!path.isEmpty()) {
        QString target = path;
        // The default suffix of the dialog does not reach paths that come from the fileDialog
        // function, so it is made sure of here: "card" becomes "card.jpg", while "card.png" stays.
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".jpg");
        m_folders.documents = toPath(folderOf(target));
        (void)exportPageImage(dpi, target);
    }
    // Reached after a cancel and after a failed export as well, so the guide returns to the state
    // read at the start.
    setShowBleed(showBleed);
}

bool MainWindow::exportPageImage(int dpi, const QString &path)
{
    // Finishes any edit in progress before the page is drawn into the picture.
    m_controller->endInteraction();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showStatusText(tr("Exporting %1...").arg(QFileInfo(path).fileName()));
    // The namespace is spelled out because this method has the same name and would hide the free
    // function. An empty string back means success.
    const QString error = vellora::exportPageImage(*m_doc, dpi, path);
    // Restored before the result is reported, so an error box does not appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    const bool ok = error.isEmpty();
    if (ok)
        showStatusText(tr("Exported %1").arg(QFileInfo(path).fileName()));
    else
        showCommandError(tr("The picture could not be written: %1").arg(error));
    m_view->syncFromModel();
    return ok;
}

// ---- The CMYK preview -------------------------------------------------------------------------

void MainWindow::buildCmykPage(QWidget *tab)
{
    // Builds the controls without scanning for profiles, and connects them last, so that filling
    // the intent list here sets nothing off.
    auto *form = new QFormLayout(tab);
    m_cmykPreview = new QCheckBox(tr("CMYK"), tab);
    m_cmykPreview->setObjectName(QStringLiteral("chkCMYK"));
    m_cmykPreview->setToolTip(tr("Show the card as it will print in CMYK"));
    m_cmykPreview->setAccessibleName(tr("CMYK preview"));
    form->addRow(m_cmykPreview);
    const auto list = [tab](const char *name, const QString &tip) {
        auto *c = new QComboBox(tab);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(tip);
        c->setAccessibleName(tip);
        // Together with the minimum length this sizes the box for about 12 characters, so a long
        // profile description cannot stretch the tab.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
        return c;
    };
    m_rgbProfiles = list("srgbprofilnew", tr("The colour profile the card's colours are in"));
    // Set on the two lists whose entries come from profile files; the intent list, whose entries
    // are translated, goes without it.
    m_rgbProfiles->setProperty("vellora_data", true);
    form->addRow(tr("from RGB:"), m_rgbProfiles);
    m_cmykProfiles = list("scmykprofilnew", tr("The colour profile of the printing press"));
    m_cmykProfiles->setProperty("vellora_data", true);
    form->addRow(tr("to CMYK:"), m_cmykProfiles);
    m_intent = list("sintentnew", tr("How colours the press cannot print are brought into its range"));
    // The order matters: the index itself is passed to the effect as text, from "0" for perceptual
    // to "3" for absolute colorimetric, which is the numbering ICC profiles use.
    m_intent->addItems({tr("Perceptual"), tr("Relative colorimetric"), tr("Saturation"), tr("Absolute colorimetric")});
    form->addRow(tr("Intent:"), m_intent);
    m_blackPoint = new QCheckBox(tr("Use Black Point Compensation"), tab);
    m_blackPoint->setObjectName(QStringLiteral("sblackpointnew"));
    m_blackPoint->setToolTip(tr("Keep the darkest shadows apart"));
    form->addRow(m_blackPoint);
    m_cmykProgress = new QProgressBar(tab);
    m_cmykProgress->setObjectName(QStringLiteral("sprogress"));
    m_cmykProgress->setAccessibleName(tr("Preview progress"));
    m_cmykProgress->setToolTip(tr("Preview progress"));
    m_cmykProgress->setVisible(false);
    form->addRow(m_cmykProgress);
    // The profile folders are scanned when the lists are first needed, not at start-up.

    const auto changed = [this] {
        // With the preview off, a changed setting needs no work yet, since switching it on reads
        // all the controls again.
        if (!m_applyingSettings && m_cmykPreview->isChecked())
            applyCmykPreview(true);
    };
    // Runs for both directions, because switching off has to disable the proofs already on the
    // shapes.
    connect(m_cmykPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_applyingSettings)
            applyCmykPreview(on);
    });
    connect(m_rgbProfiles, &QComboBox::currentIndexChanged, this, changed);
    connect(m_cmykProfiles, &QComboBox::currentIndexChanged, this, changed);
    connect(m_intent, &QComboBox::currentIndexChanged, this, changed);
    connect(m_blackPoint, &QCheckBox::toggled, this, changed);
}

void MainWindow::ensureCmykPage()
{
    // The check box doubles as the sign that the page exists; buildCmykPage sets it, so the page
    // is built once.
    if (!m_cmykPreview)
        m_languages->buildInEnglish(m_cmykTab, [this] { buildCmykPage(m_cmykTab); });
}

void MainWindow::ensureProfileLists()
{
    // The page comes first because fillProfileLists writes straight into its boxes.
    ensureCmykPage();
    if (!m_profilesListed)
        fillProfileLists();
}

void MainWindow::fillProfileLists()
{
    // Set even if the scan finds nothing, so ensureProfileLists does not scan the folders again
    // each time.
    m_profilesListed = true;
    const std::vector<ProfileEntry> all = scanProfiles();
    // The description is what the user sees, and the path travels as item data, to be read back
    // with currentData. An empty list ends at index -1 and yields an empty path.
    const auto fill = [&all](QComboBox *box, ProfileSpace space, std::uint32_t mask) {
        box->clear();
        for (const ProfileEntry &e : profileList(all, space, mask))
            box->addItem(QString::fromStdString(e.description), QString::fromStdString(e.path));
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    };
    // The old value is put back at the end rather than false, so a call made while settings are
    // already being applied does not lift that guard early. Until then the index changes below
    // start no preview.
    const bool was = m_applyingSettings;
    m_applyingSettings = true;
    fill(m_rgbProfiles, ProfileSpace::Rgb, kRgbProfileMask);
    fill(m_cmykProfiles, ProfileSpace::Cmyk, kCmykProfileMask);
    // Colours on screen and in files are sRGB unless told otherwise; the folders list
    // camera and film curves first, which would make a strange first preview.
    for (int i = 0; i < m_rgbProfiles->count(); ++i)
        if (m_rgbProfiles->itemText(i).contains(QStringLiteral("sRGB"), Qt::CaseInsensitive)) {
            // The first match wins. Without one, the first profile of the list stays chosen.
            m_rgbProfiles->setCurrentIndex(i);
            break;
        }
    m_intent->setCurrentIndex(0);
    m_applyingSettings = was;
}

namespace {

// Shared by new and existing proofs, so both get the same full set of settings. Passing enabled as
// false keeps the effect on its shape but switched off.
void configureProof(CMYKEffect &effect, const std::string &intent, const std::string &rgb, const std::string &cmyk,
                    bool blackPoint, bool enabled)
{
    effect.setIntent(intent);
    effect.setSourceProfile(rgb);
    effect.setDestinationProfile(cmyk);
    effect.setBlackPointCompensation(blackPoint);
    effect.setEnabled(enabled);
}

} // namespace

// Adds a proof without looking for one already there, so a second call gives the shape a second
// proof; applyCmykPreview checks before calling.
void MainWindow::addCmykProofEffect(Shape &shape)
{
    auto *effects = dynamic_cast<EffectShape *>(&shape);
    if (!effects)
        return;
    // Must precede the reads below, as the controls may not have been built yet.
    ensureProfileLists();
    auto proof = std::make_unique<CMYKEffect>();
    // An index of -1, meaning nothing chosen, becomes "0".
    configureProof(*proof, std::to_string(std::max(m_intent->currentIndex(), 0)),
                   m_rgbProfiles->currentData().toString().toStdString(),
                   m_cmykProfiles->currentData().toString().toStdString(), m_blackPoint->isChecked(), true);
    effects->addEffect(std::move(proof));
    shape.refresh();
}

// Brings the proofs of the page's shapes in line with the tab. Existing proofs are always updated;
// shapes without one get a new proof only if addMissing is set and the preview is on.
void MainWindow::applyCmykPreview(bool addMissing)
{
    if (!m_doc || !m_doc->currentPage())
        return;
    // A tab that has not been built counts as preview off.
    const bool on = m_cmykPreview && m_cmykPreview->isChecked();
    // Can be read once, since the work below adds effects to shapes and no shapes to the document.
    const int count = m_doc->shapeCount();
    // A card without proofs, with the preview off, needs no profiles: loading one does not
    // scan the profile folders.
    bool proofs = on;
    // Stops at the first proof found, as one is enough to make the profiles necessary.
    for (int i = 0; i < count && !proofs; ++i)
        if (const auto *shape = dynamic_cast<const EffectShape *>(m_doc->shape(i)))
            for (int e = 0; e < shape->effectCount() && !proofs; ++e)
                proofs = dynamic_cast<const CMYKEffect *>(shape->effect(e)) != nullptr;
    if (!proofs)
        return;
    ensureProfileLists();
    const std::string intent = std::to_string(std::max(m_intent->currentIndex(), 0));
    const std::string rgb = m_rgbProfiles->currentData().toString().toStdString();
    const std::string cmyk = m_cmykProfiles->currentData().toString().toStdString();
    const bool blackPoint = m_blackPoint->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Three steps per shape: with 4 shapes the range is 0 to 12, and the second shape moves the
    // bar through 4, 5 and 6. The lower limit of 1 matters on an empty page, because a range of 0
    // to 0 makes Qt show an endless busy bar.
    m_cmykProgress->setRange(0, std::max(3 * count, 1));
    m_cmykProgress->setValue(0);
    m_cmykProgress->setVisible(true);
    {
        // Spans all the shape changes and ends with this block, before the view is synchronised
        // below.
        Document::UpdateGuard update(*m_doc);
        for (int i = 0; i < count; ++i) {
            auto *shape = dynamic_cast<EffectShape *>(m_doc->shape(i));
            m_cmykProgress->setValue(3 * i + 1);
            // Shapes that carry no effects are passed over, and so is the one named "obwdnow",
            // whose proofs, if it has them, stay as they are.
            if (!shape || shape->name() == "obwdnow")
                continue;
            bool found = false;
            // Goes through all effects instead of stopping at the first proof, so a shape holding
            // several does not keep one with old settings.
            for (int e = 0; e < shape->effectCount(); ++e)
                if (auto *proof = dynamic_cast<CMYKEffect *>(shape->effect(e))) {
                    configureProof(*proof, intent, rgb, cmyk, blackPoint, on);
                    found = true;
                }
            m_cmykProgress->setValue(3 * i + 2);
            // Found also prevents a second proof on a shape that has just been updated.
            if (!found && addMissing && on)
                addCmykProofEffect(*shape);
            shape->refresh();
            m_cmykProgress->setValue(3 * i + 3);
        }
    }
    m_cmykProgress->setVisible(false);
    QApplication::restoreOverrideCursor();
    m_view->syncFromModel();
    m_view->viewport()->update();
}

} // namespace vellora

/*
 * Builds the window that turns one document page into a CMYK JPEG. setSource() names the page,
 * render() draws it into m_image on the UI thread, and exportTo() separates that picture on a
 * worker thread. Meanwhile a local event loop keeps the window alive. The worker and the window
 * share only atomics while it runs; its plain results are read after it has ended. The drawn
 * picture is kept between exports until the resolution or the source changes or the window is
 * closed.
 */
#include "shell/export/export_cmyk_dialog.h"

#include "model/document.h"
#include "print/export_error.h"
#include "print/image_export.h"
#include "shell/export/page_image_export.h"
#include "shell/export/profile_combo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace vellora {

namespace {

// Restores the cursor however the scope is left.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The label becomes a child of the buddy's parent, so the buddy must have its own parent before
// this is called.
QLabel *buddyLabel(const QString &text, QWidget *buddy, const char *name)
{
    auto *label = new QLabel(text, buddy->parentWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

} // namespace

ExportCmykDialog::ExportCmykDialog(const std::filesystem::path &documents, const std::vector<ProfileEntry> &installed,
                                   QWidget *parent)
    : QDialog(parent), m_documents(documents)
{
    setObjectName(QStringLiteral("ExportCMYK"));
    setWindowTitle(tr("Export CMYK"));
    setAccessibleName(tr("Export CMYK"));

    m_rgb = new QComboBox(this);
    m_rgb->setObjectName(QStringLiteral("srgbprofil"));
    m_rgb->setAccessibleName(tr("Source RGB profile"));
    m_rgb->setToolTip(tr("The colour profile the card's colours are in"));
    fillProfileCombo(m_rgb, installed);

    m_cmyk = new QComboBox(this);
    m_cmyk->setObjectName(QStringLiteral("scmykprofil"));
    m_cmyk->setAccessibleName(tr("Target CMYK profile"));
    m_cmyk->setToolTip(tr("The colour profile of the printing process"));
    fillProfileCombo(m_cmyk, installed);

    m_intent = new QComboBox(this);
    m_intent->setObjectName(QStringLiteral("sintent"));
    m_intent->setAccessibleName(tr("Rendering intent"));
    m_intent->setToolTip(tr("How colours outside the printable range are brought into it"));
    // The position in this list is the intent number handed to the conversion, and
    // setProofChoice() selects by the same number. Reordering the entries would change what is
    // exported.
    m_intent->addItems({tr("Perceptual"), tr("Relative colorimetric"), tr("Saturation"), tr("Absolute colorimetric")});

    m_blackPoint = new QCheckBox(tr("Use Black Point Compensation"), this);
    m_blackPoint->setObjectName(QStringLiteral("sblackpoint"));
    m_blackPoint->setAccessibleName(tr("Use Black Point Compensation"));
    m_blackPoint->setToolTip(tr("Keeps the detail in dark colours when the printer's black is lighter"));

    m_quality = new QSlider(Qt::Horizontal, this);
    m_quality->setObjectName(QStringLiteral("sTrackBar1"));
    m_quality->setRange(0, 100);
    m_quality->setValue(100);
    m_quality->setAccessibleName(tr("JPEG quality"));
    m_quality->setToolTip(tr("JPEG quality: higher keeps more detail, lower makes a smaller file"));
    m_qualityLabel = new QLabel(QStringLiteral("100%"), this);
    m_qualityLabel->setObjectName(QStringLiteral("squal"));
    m_qualityLabel->setProperty("vellora_dynamic", true);
    // Reserves room for the widest text, so the slider beside it does not change length when the
    // value goes from 100% to 99%.
    m_qualityLabel->setMinimumWidth(m_qualityLabel->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    connect(m_quality, &QSlider::valueChanged, this,
            [this](int value) { m_qualityLabel->setText(QString::number(value) + QLatin1Char('%')); });

    m_dpi = new QComboBox(this);
    m_dpi->setObjectName(QStringLiteral("sComboBox1"));
    m_dpi->setProperty("vellora_data", true);
    m_dpi->addItems({QStringLiteral("300"), QStringLiteral("600")});
    m_dpi->setAccessibleName(tr("Resolution in DPI"));
    m_dpi->setToolTip(tr("Dots per inch of the exported picture"));

    m_embed = new QCheckBox(tr("Include Profile"), this);
    m_embed->setObjectName(QStringLiteral("semprof"));
    m_embed->setAccessibleName(tr("Include Profile"));
    m_embed->setToolTip(tr("Embeds the CMYK profile in the JPEG file"));

    m_save = new QPushButton(tr("Save as JPEG (CMYK)"), this);
    m_save->setObjectName(QStringLiteral("sButton1"));
    m_save->setAccessibleName(tr("Save as JPEG (CMYK)"));
    m_save->setToolTip(tr("Chooses a file and writes the CMYK JPEG"));
    m_save->setDefault(true);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("sButton2"));
    m_close->setAccessibleName(tr("Close"));
    m_close->setToolTip(tr("Closes this window"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancelExport"));
    m_cancelButton->setAccessibleName(tr("Cancel the export"));
    m_cancelButton->setToolTip(tr("Stops the export; nothing is written"));
    m_cancelButton->hide();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progsave"));
    // Ten steps: render() sets them directly, and the export maps its percentage onto them.
    m_progress->setRange(0, 10);
    m_progress->setAccessibleName(tr("Export progress"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblExportStatus"));
    m_status->setProperty("vellora_dynamic", true);
    m_status->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(buddyLabel(tr("from RGB:"), m_rgb, "lblRgbProfile"), m_rgb);
    form->addRow(buddyLabel(tr("to CMYK:"), m_cmyk, "lblCmykProfile"), m_cmyk);
    form->addRow(buddyLabel(tr("Intent:"), m_intent, "lblIntent"), m_intent);
    form->addRow(QString(), m_blackPoint);
    auto *qualityRow = new QHBoxLayout;
    qualityRow->addWidget(m_quality, 1);
    qualityRow->addWidget(m_qualityLabel);
    form->addRow(buddyLabel(tr("Quality:"), m_quality, "lblQuality"), qualityRow);
    form->addRow(buddyLabel(tr("DPI:"), m_dpi, "lblDpi"), m_dpi);
    form->addRow(QString(), m_embed);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // The kept picture fits one resolution only, so a change discards it. It is redrawn at once
    // only while the window shows a document; otherwise exportTo() draws it when needed.
    connect(m_dpi, &QComboBox::currentIndexChanged, this, [this] {
        m_image.reset();
        if (isVisible() && m_document)
            render();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

ExportCmykDialog::~ExportCmykDialog() = default;

void ExportCmykDialog::setSource(ExportSource source, Document *document)
{
    // Without a document the source is None whatever the caller passed, so render() never meets a
    // source that lacks its document.
    m_source = document ? source : ExportSource::None;
    m_document = document;
    m_image.reset();
}

// An index outside its list, such as -1 for no choice, leaves that list's present selection as it
// is.
void ExportCmykDialog::setProofChoice(int intent, int rgbIndex, int cmykIndex, bool blackPoint)
{
    if (intent >= 0 && intent < m_intent->count())
        m_intent->setCurrentIndex(intent);
    if (rgbIndex >= 0 && rgbIndex < m_rgb->count())
        m_rgb->setCurrentIndex(rgbIndex);
    if (cmykIndex >= 0 && cmykIndex < m_cmyk->count())
        m_cmyk->setCurrentIndex(cmykIndex);
    m_blackPoint->setChecked(blackPoint);
}

CmykConversion ExportCmykDialog::conversion() const
{
    CmykConversion c;
    c.rgbProfile = selectedProfileFile(m_rgb).toStdString();
    c.cmykProfile = selectedProfileFile(m_cmyk).toStdString();
    // An empty selection is index -1, which becomes 0, the first intent.
    c.intent = std::max(0, m_intent->currentIndex());
    c.blackPointCompensation = m_blackPoint->isChecked();
    c.quality = m_quality->value();
    c.embedProfile = m_embed->isChecked();
    return c;
}

// The list's texts are the numbers themselves: "600" gives 600. An entry that is not a plain
// number would give 0.
int ExportCmykDialog::dpi() const { return m_dpi->currentText().toInt(); }

void ExportCmykDialog::setProgress(int step)
{
    m_progress->setVisible(true);
    m_progress->setValue(step);
    // Painted immediately, because render() occupies the UI thread and no paint event would be
    // delivered before it is done.
    m_progress->repaint();
}

// Runs wholly on the UI thread and reports failure by throwing. The old picture is dropped first,
// so after a failure m_image is empty and not out of date.
void ExportCmykDialog::render()
{
    m_image.reset();
    if (!m_document)
        throw ExportError(tr("There is nothing to export").toStdString());
    BusyCursor busy;
    const bool card = m_source == ExportSource::CardPage;
    // A card page moves the bar through 3, 6, 9 and finally 10; a preview sheet through 4, 8 and
    // 10.
    const int steps[] = {card ? 3 : 4, card ? 6 : 8, card ? 9 : 10};
    setProgress(steps[0]);
    {
        // The card's own window must not repaint from a page half drawn for the export.
        const Document::UpdateGuard updates(card ? m_document : nullptr);
        setProgress(steps[1]);
        m_image = renderPageForExport(*m_document, m_document->currentPageIndex(), dpi());
    }
    setProgress(steps[2]);
    if (card)
        setProgress(10);
    m_progress->hide();
}

bool ExportCmykDialog::exportTo(const QString &fileName, bool quiet)
{
    m_lastError.clear();
    m_status->clear();
    // Cleared at the start of each export, since a flag left set by an earlier cancellation would
    // stop this one as well.
    m_cancel = false;
    // Returns false in every case, so a failing path can leave exportTo() with "return fail(...)".
    // The message is stored and shown in the window even when quiet suppresses the box.
    const auto fail = [&](const QString &message) {
        m_lastError = message;
        m_progress->hide();
        m_status->setText(message);
        if (!quiet)
            QMessageBox::warning(this, tr("Export CMYK"), message);
        return false;
    };
    try {
        // A picture still held is used again, so exporting twice with another profile or quality
        // separates the same drawing without redrawing the page.
        if (!m_image)
            render();
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }

    // The controls are read here, on the UI thread, so the worker needs no access to widgets.
    CmykExportJob job;
    job.conversion = conversion();
    job.outputFile = fileName.toStdString();
    job.dotsPerInch = dpi();
    // Written by the worker and read by the timer on the UI thread, hence atomic.
    std::atomic<int> percent = 0;
    job.progress = [&percent](int p) { percent = p; };
    job.cancelled = [this] { return m_cancel.load(); };

    // These two are not atomic: the worker writes them, and they are read only after wait() has
    // returned.
    std::string error;
    bool cancelled = false;
    // The worker reads the picture through this reference, so m_image must not be reset before the
    // thread has ended. That is one reason the resolution list is disabled and closing is put off
    // meanwhile.
    const Bitmap32 &picture = *m_image;
    // Exceptions are turned into results inside the thread, because one that escaped a thread
    // function would end the program. Cancellation is caught separately so that it is not reported
    // as an error.
    QThread *worker = QThread::create([&] {
        try {
            (void)exportCmykJpeg(picture, job);
        } catch (const ExportCancelled &) {
            cancelled = true;
        } catch (const std::exception &e) {
            error = e.what();
        }
    });
    // Set before the event loop starts, so that closing the window during the export becomes a
    // cancellation.
    m_exporting = true;
    // The local loop still delivers clicks. Left enabled, Save could start a second export inside
    // this one, and a new resolution would discard the picture in use.
    for (QWidget *w : std::initializer_list<QWidget *>{m_rgb, m_cmyk, m_intent, m_blackPoint, m_quality, m_dpi, m_embed,
                                                       m_save, m_close})
        w->setEnabled(false);
    m_cancelButton->show();
    setProgress(0);
    {
        BusyCursor busy;
        QEventLoop loop;
        QTimer ticker;
        // Whole tens only: 47 percent shows as step 4. Polling every 50 ms keeps the worker from
        // touching the bar.
        connect(&ticker, &QTimer::timeout, this, [&] { m_progress->setValue(percent / 10); });
        // The signal comes from the worker's thread and is queued to the loop's, so a worker that
        // finishes before exec() begins still ends the loop.
        connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        ticker.start(50);
        worker->start();
        loop.exec();
        // finished() is emitted shortly before the thread has really ended, and a QThread must not
        // be deleted while it runs.
        worker->wait();
    }
    delete worker;
    m_exporting = false;
    for (QWidget *w : std::initializer_list<QWidget *>{m_rgb, m_cmyk, m_intent, m_blackPoint, m_quality, m_dpi, m_embed,
                                                       m_save, m_close})
        w->setEnabled(true);
    m_cancelButton->hide();
    // A cancellation is shown in the status line only, without a message box, but it also fills
    // lastError() and answers false.
    if (cancelled) {
        m_progress->hide();
        m_status->setText(tr("The export was cancelled."));
        m_lastError = m_status->text();
        return false;
    }
    if (!error.empty())
        return fail(QString::fromStdString(error));
    m_progress->setValue(10);
    m_progress->hide();
    m_status->setText(tr("Saved %1").arg(fileName));
    return true;
}

// A name typed without an extension gets "jpg": "card" is saved as "card.jpg". The result of
// exportTo() is dropped because exportTo() has already shown it.
void ExportCmykDialog::saveAs()
{
    QFileDialog dialog(this, tr("Save as JPEG (CMYK)"), exportStartFolder(m_documents), tr("JPEG Image File (*.jpg)"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    (void)exportTo(dialog.selectedFiles().constFirst());
}

// Frees the large bitmap and forgets the document, so a closed window keeps no pointer to it.
// setSource() is needed before the next export. Calling this twice does no harm.
void ExportCmykDialog::release()
{
    m_image.reset();
    m_source = ExportSource::None;
    m_document = nullptr;
    m_progress->hide();
}

void ExportCmykDialog::showEvent(QShowEvent *event)
{
    // The window is reused, so the message and bar of the previous export are removed before it
    // appears again.
    m_progress->hide();
    m_status->clear();
    QDialog::showEvent(event);
}

void ExportCmykDialog::closeEvent(QCloseEvent *event)
{
    if (m_exporting) {
        // The export ends first; its cancellation leaves nothing behind.
        cancel();
        event->ignore();
        return;
    }
    release();
    QDialog::closeEvent(event);
}

// Reached from the Close button and the Escape key. During an export it only sets the flag and
// leaves the window open; the user closes it again once exportTo() has returned.
void ExportCmykDialog::reject()
{
    if (m_exporting) {
        cancel();
        return;
    }
    release();
    QDialog::reject();
}

} // namespace vellora

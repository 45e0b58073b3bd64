#pragma once

#include "color/icc_profile.h"
#include "gfx/bitmap32.h"
#include "print/cmyk_export.h"

#include <QDialog>

#include <atomic>
#include <filesystem>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace vellora {

class Document;

// Where the picture of the "Export CMYK" window comes from.
enum class ExportSource { None = 0, CardPage = 1, PreviewSheet = 2 };

// The "Export CMYK" window: the current page of a document (the card, or a sheet of the print
// preview) drawn at 300 or 600 DPI and separated into a CMYK JPEG through an RGB and a CMYK
// profile. The window is made once and shown again for every export.
class ExportCmykDialog final : public QDialog {
    Q_OBJECT
public:
    // `documents` is where the save dialog starts; `installed` the profiles the lists show.
    ExportCmykDialog(const std::filesystem::path &documents, const std::vector<ProfileEntry> &installed,
                     QWidget *parent = nullptr);
    ~ExportCmykDialog() override;

    // What the next export draws: the document's current page. Set before showing.
    void setSource(ExportSource source, Document *document);
    ExportSource source() const { return m_source; }

    // Takes over the choice of the soft-proof settings (list indexes as they show them).
    void setProofChoice(int intent, int rgbIndex, int cmykIndex, bool blackPoint);

    // The conversion the controls describe.
    CmykConversion conversion() const;
    int dpi() const;
    // The picture drawn for the current resolution, if it has been drawn.
    const Bitmap32 *renderedImage() const { return m_image ? &*m_image : nullptr; }

    // Draws the page, then separates it into `fileName`; a failure is shown in a message box
    // (unless `quiet`) and answered false, as is a cancelled export.
    bool exportTo(const QString &fileName, bool quiet = false);
    // The message of the last failure; empty after a success.
    QString lastError() const { return m_lastError; }

    // Stops an export that is running.
    void cancel() { m_cancel = true; }
    bool isExporting() const { return m_exporting; }

    // "Close": lets go of the picture and the source; while an export runs, stops it instead.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void render();
    void saveAs();
    void release();
    void setProgress(int step);

    std::filesystem::path m_documents;
    ExportSource m_source = ExportSource::None;
    Document *m_document = nullptr;
    std::optional<Bitmap32> m_image;
    std::atomic<bool> m_cancel = false;
    bool m_exporting = false;
    QString m_lastError;

    QComboBox *m_rgb = nullptr;
    QComboBox *m_cmyk = nullptr;
    QComboBox *m_intent = nullptr;
    QCheckBox *m_blackPoint = nullptr;
    QSlider *m_quality = nullptr;
    QLabel *m_qualityLabel = nullptr;
    QComboBox *m_dpi = nullptr;
    QCheckBox *m_embed = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace vellora

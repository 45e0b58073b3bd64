#pragma once

#include "config/page_setup.h"
#include "config/printer_file.h"
#include "print/paper_database.h"
#include "print/sheet_layout.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vellora {

class CardMapWidget;
class Document;
class DocumentView;
class EditController;

// "Print preview": the card laid out many-up on the sheets of a print layout in a read-only
// document of its own (page 0 the front sheet, page 1 the back sheet), with cut marks, a
// card map that switches single cards off, numbering, and the printer's paper,
// orientation, copies and duplex set from the layout.
class PrintPreviewWindow final : public QDialog {
    Q_OBJECT
public:
    struct Options {
        DisplayUnit unit = DisplayUnit::Millimetre;
        Color markColor = rgbColor(0, 0, 0);
        QString frontCaption = QStringLiteral("Front");
        QString backCaption = QStringLiteral("Back");
        QString noPrinterMessage = QStringLiteral("No printer is installed.");
        QString deleteQuestion = QStringLiteral("Delete this layout?");
        QString layoutColumnTitle = QStringLiteral("Layout");
        // The printer settings: each printer's calibration and the layouts whose backs go
        // behind their fronts. Without them nothing is remembered and nothing is shifted.
        PrinterSettings *printer = nullptr;
        // Called when the printer settings have changed (a print dialog accepted, a
        // calibration saved), so that they are kept at once.
        std::function<void()> printerChanged;
    };

    // The card, its bleed, and the layouts of its format from the paper database.
    PrintPreviewWindow(Document &card, const CardSetup &setup, PaperDatabase *papers, const QString &format,
                       const Options &options, QWidget *parent = nullptr);
    ~PrintPreviewWindow() override;

    Document &preview() const { return *m_preview; }
    DocumentView *view() const { return m_view; }
    [[nodiscard]] int sideCount() const { return m_sides; }
    [[nodiscard]] const std::vector<PaperLayout> &layouts() const { return m_layouts; }
    [[nodiscard]] const PaperLayout *currentLayout() const;
    void selectLayout(int row);
    void setMarkType(print::CutMarkType type);
    void setCutMarks(bool on);
    // Switches card n of the map (1-based) on or off on both sheets.
    void setCardEnabled(int number, bool enabled);
    // The back sheet's cards behind their fronts, turned over `edge` (0 long, 1 short).
    void setBacksBehindFronts(bool on, int edge);
    [[nodiscard]] bool backsBehindFronts() const;
    [[nodiscard]] int flipEdge() const;
    void setDuplex(bool on);
    // The faint outlines of where the backs fall, on the front sheet while "Duplex" is on.
    [[nodiscard]] std::vector<DocRect> backOutlines() const { return m_backOutlines; }
    CardMapWidget *cardMap() const { return m_map; }
    [[nodiscard]] Color markColor() const { return m_markColor; }

    // Builds the sheets (back first when there are two sides, then front).
    void updatePreview();
    [[nodiscard]] bool isBuilt() const { return m_built; }
    // Prints pages first..last (0-based) of the preview on a set-up printer (no dialog).
    void printSheets(QPrinter &printer, int first, int last);
    // Writes the current sheet as a picture at the chosen resolution (300 or 600 DPI).
    void exportSheet(const QString &fileName, double dpi);
    // Prints through the print dialog (the "Print" button).
    void print();
    // Prints the calibration sheet and takes the user's readings for a printer.
    void calibratePrinter();
    void exportAsImage();

    // Asked for the first number of "0000" texts; the default asks the user.
    std::function<std::optional<int>()> askStartNumber;
    // "Export CMYK": the sheet's window of the export, when there is one.
    std::function<void(PrintPreviewWindow &)> exportCmyk;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Closing by any road (the close box, Escape) keeps the layout's edits and clears the sheets.
    void done(int result) override;

private:
    void buildUi();
    void loadRecord();
    void storeRecord();
    void postRecord();
    void deleteRecord();
    void rebuildMap();
    void setOutputsEnabled(bool enabled);
    void invalidate();
    void showPage(int index);
    void updatePageLabel();
    [[nodiscard]] double displayFactor() const;
    void chooseMarkColor();
    void storeDuplexChoice();
    void showBackOutlines(bool show);

    Document &m_card;
    CardSetup m_setup;
    PaperDatabase *m_papers;
    Options m_options;
    std::vector<PaperLayout> m_layouts;
    int m_current = -1;
    bool m_loading = false;
    bool m_firstActivation = true;
    bool m_built = false;
    bool m_dirty = false;
    int m_sides = 1;
    Color m_markColor;

    std::unique_ptr<Document> m_preview;
    std::unique_ptr<EditController> m_controller;
    DocumentView *m_view = nullptr;
    CardMapWidget *m_map = nullptr;
    QTableWidget *m_grid = nullptr;
    QDoubleSpinBox *m_margins[6] = {};
    QComboBox *m_paper = nullptr;
    QCheckBox *m_landscape = nullptr;
    QCheckBox *m_cut = nullptr;
    QButtonGroup *m_types = nullptr;
    QPushButton *m_markColorButton = nullptr;
    QCheckBox *m_duplex = nullptr;
    QCheckBox *m_behind = nullptr;
    QComboBox *m_flip = nullptr;
    std::vector<DocRect> m_backOutlines;
    QSpinBox *m_copies = nullptr;
    QComboBox *m_resolution = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_exportCmyk = nullptr;
    QPushButton *m_front = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QProgressBar *m_gauge = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_cancelRequested = false;
};

} // namespace vellora

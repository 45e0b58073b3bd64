/*
 * Lays copies of a card out on a sheet of paper, shows the result, and prints or exports it. The
 * window fills a preview document of its own, with page 0 as the front sheet and page 1 as the
 * back, and printing and exporting take their pictures from there. Widget edits go into the layout
 * record through storeRecord() and reach the database later through postRecord(). A changed layout
 * or mark setting calls invalidate(), which clears m_built and turns the outputs off until
 * updatePreview() has run again. m_loading stops widget signals from writing back while a record
 * is being shown.
 */
#include "shell/print/print_preview_window.h"

#include "edit/edit_controller.h"
#include "model/document.h"
#include "model/page.h"
#include "print/band_output.h"
#include "print/duplex.h"
#include "print/image_export.h"
#include "print/sheet_render.h"
#include "raster/image_filer.h"
#include "raster/raster_registry.h"
#include "shapes/polygon_shape_kinds.h"
#include "shell/color/color_dialog.h"
#include "shell/document_view.h"
#include "shell/mainwindow/languages.h"
#include "shell/print/card_map_widget.h"
#include "shell/print/printer_setup.h"
#include "shell/print/qt_printer_device.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {

// These names are compared with the paper text stored in a layout, so they are not translated.
// loadRecord() adds a layout's paper to the combo box when it is missing here.
constexpr const char *kPapers[] = {"A3", "A4", "A5", "Letter", "SRA3", "Single", "unknown"};
// In dots per millimetre: 300 / 25.4 = 11.811, so a sheet 210 mm wide comes to about 2480 dots.
constexpr float kPreviewDpm = 11.811024f; // 300 DPI

// The text doubles as the accessible name. The zoom buttons replace that name afterwards, since
// "-" or "+" says little when read aloud.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAccessibleName(text);
    return b;
}

// Runs a call into the core from a button: an error becomes a message.
template <class F>
void guarded(QWidget *parent, F f)
{
    // A cancelled job ends without a message because the user asked for it. Whatever follows the
    // throwing call inside f is skipped, so clean-up that must happen in every case belongs after
    // guarded() or in a destructor.
    try {
        f();
    } catch (const print::PrintCancelled &) {
    } catch (const std::exception &e) {
        QMessageBox::warning(parent, PrintPreviewWindow::tr("Print preview"), QString::fromUtf8(e.what()));
    }
}

} // namespace

// The order matters here. The layouts are fetched before buildUi(), which makes one grid row for
// each of them, and the two-sided switches and selectLayout() need the widgets that buildUi()
// makes. A null database or an empty format gives an empty layout list, and the window then opens
// without a selected layout.
PrintPreviewWindow::PrintPreviewWindow(Document &card, const CardSetup &setup, PaperDatabase *papers,
                                       const QString &format, const Options &options, QWidget *parent)
    : QDialog(parent), m_card(card), m_setup(setup), m_papers(papers), m_options(options),
      m_markColor(options.markColor)
{
    setObjectName(QStringLiteral("frmDemo"));
    setWindowTitle(tr("Print preview"));
    setAccessibleName(tr("Print preview"));
    setModal(true);

    m_preview = std::make_unique<Document>();
    Document &doc = *m_preview;
    doc.setDefaultPageWidth(210);
    doc.setDefaultPageHeight(297);
    doc.setDefaultMarginLeft(15);
    doc.setDefaultMarginTop(15);
    doc.setDefaultMarginRight(15);
    doc.setDefaultMarginBottom(15);
    doc.setDefaultPageColor(card.defaultPageColor());
    doc.setPageCount(2);
    // The sheets are filled by code and rebuilt as a whole, so there is no user editing in them
    // that undo would have to cover.
    doc.undoStack().setEnabled(false);
    doc.setUseClipboard(false);
    doc.setShowMargins(false);
    doc.setStoreThumbnails(false);
    doc.setDevice(dtPrinter);
    doc.setRenderDpm(kPreviewDpm);
    doc.setReadOnly(true);
    doc.setMode(vmBrowse);
    doc.setCurrentPageIndex(0);
    m_controller = std::make_unique<EditController>(doc);

    if (papers && !format.isEmpty())
        m_layouts = papers->layouts(format.toStdString());
    buildUi();
    // A replaceable callback that updatePreview() hands to the sheet builder. A cancelled dialog
    // returns nullopt and not 0, because 0 is a valid first number in the allowed range.
    askStartNumber = [this]() -> std::optional<int> {
        bool ok = false;
        const int n =
            QInputDialog::getInt(this, tr("Numbering"), tr("First number of the cards:"), 1, 0, 99999999, 1, &ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    // A card without a back uses one sheet. The duplex, flip edge and backs-behind-fronts controls
    // then stay disabled, and page indexes are limited by m_sides from here on.
    m_sides = print::hasBackSide(card) ? 2 : 1;
    m_duplex->setEnabled(m_sides == 2);
    m_flip->setEnabled(m_sides == 2);
    m_behind->setEnabled(m_sides == 2);
    m_map->setTwoSided(m_sides == 2);
    if (!m_layouts.empty())
        selectLayout(0);
    // Needed for an empty layout list too, where selectLayout() did not run and nothing else has
    // turned the outputs off.
    setOutputsEnabled(false);
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

// Expects m_layouts, m_preview and m_controller to be ready. Combo boxes are filled and defaults
// are set before their signals are connected, so building the window does not run slots that use
// widgets still to be made.
void PrintPreviewWindow::buildUi()
{
    auto *root = new QHBoxLayout(this);
    auto *side = new QVBoxLayout;
    root->addLayout(side, 0);

    m_grid = new QTableWidget(int(m_layouts.size()), 1, this);
    m_grid->setObjectName(QStringLiteral("grdLayouts"));
    m_grid->setAccessibleName(tr("Layouts"));
    m_grid->setToolTip(tr("The print layouts of the card's format"));
    m_grid->setHorizontalHeaderLabels({m_options.layoutColumnTitle});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMaximumHeight(130);
    for (std::size_t i = 0; i < m_layouts.size(); ++i)
        m_grid->setItem(int(i), 0, new QTableWidgetItem(QString::fromStdString(m_layouts[i].name)));
    // Picking a layout rebuilds the sheet at once, while editing its values only marks the sheet
    // as out of date until the update button is pressed.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        selectLayout(row);
        updatePreview();
    });
    side->addWidget(m_grid);

    auto *record = new QHBoxLayout;
    auto *post = button(this, "btnPost", tr("Save layout"), tr("Keep the changes of this layout"));
    auto *del = button(this, "btnDelete", tr("Delete layout"), tr("Delete this layout from the paper database"));
    connect(post, &QPushButton::clicked, this, [this] { guarded(this, [this] { postRecord(); }); });
    connect(del, &QPushButton::clicked, this, [this] { guarded(this, [this] { deleteRecord(); }); });
    // Without a database there is nowhere to save to or delete from.
    post->setEnabled(m_papers != nullptr);
    del->setEnabled(m_papers != nullptr);
    record->addWidget(post);
    record->addWidget(del);
    side->addLayout(record);

    auto *sheetBox = new QGroupBox(tr("Sheet"), this);
    sheetBox->setObjectName(QStringLiteral("gbSheet"));
    auto *form = new QFormLayout(sheetBox);
    m_paper = new QComboBox(sheetBox);
    m_paper->setObjectName(QStringLiteral("cbbPaper"));
    m_paper->setAccessibleName(tr("Paper"));
    m_paper->setToolTip(tr("The paper the sheet is printed on"));
    for (const char *p : kPapers)
        m_paper->addItem(QLatin1String(p));
    form->addRow(tr("Paper :"), m_paper);
    m_landscape = new QCheckBox(tr("Landscape"), sheetBox);
    m_landscape->setObjectName(QStringLiteral("chbLandscape"));
    m_landscape->setToolTip(tr("Use the paper in landscape orientation"));
    form->addRow(m_landscape);
    m_sizeLabel = new QLabel(sheetBox);
    m_sizeLabel->setObjectName(QStringLiteral("lblSheetSize"));
    form->addRow(tr("Sheet size :"), m_sizeLabel);

    // The order left, top, back left, back top, gap x, gap y is shared with the arrays in
    // loadRecord() and storeRecord(). Changing it in one place alone would put values into the
    // wrong fields.
    const char *names[6] = {"edMLeft", "edMTop", "edBLeft", "edBTop", "edGX", "edGY"};
    const QString captions[6] = {tr("Left margin :"),     tr("Top margin :"),     tr("Back left margin :"),
                                 tr("Back top margin :"), tr("Horizontal gap :"), tr("Vertical gap :")};
    const UnitInfo &unit = unitInfo(m_options.unit);
    for (int i = 0; i < 6; ++i) {
        auto *box = new QDoubleSpinBox(sheetBox);
        box->setObjectName(QLatin1String(names[i]));
        box->setDecimals(unit.decimals);
        box->setRange(-1000, 1000);
        box->setSingleStep(unit.panelStep);
        box->setAccessibleName(captions[i]);
        box->setToolTip(captions[i]);
        m_margins[i] = box;
        form->addRow(captions[i], box);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            if (m_loading)
                return;
            storeRecord();
            invalidate();
        });
    }
    side->addWidget(sheetBox);
    // storeRecord() has to run first, because rebuildMap() reads the paper and orientation from
    // the record and not from the widgets.
    connect(m_paper, &QComboBox::currentTextChanged, this, [this] {
        if (!m_loading) {
            storeRecord();
            rebuildMap();
            invalidate();
        }
    });
    connect(m_landscape, &QCheckBox::toggled, this, [this] {
        if (!m_loading) {
            storeRecord();
            rebuildMap();
            invalidate();
        }
    });

    auto *marksBox = new QGroupBox(tr("Cut marks"), this);
    marksBox->setObjectName(QStringLiteral("gbCutMarks"));
    auto *marks = new QGridLayout(marksBox);
    m_cut = new QCheckBox(tr("Cut marks"), marksBox);
    m_cut->setObjectName(QStringLiteral("chbCut"));
    m_cut->setToolTip(tr("Draw cut marks round the cards of the front sheet"));
    marks->addWidget(m_cut, 0, 0, 1, 3);
    m_types = new QButtonGroup(this);
    // The button ids 1 to 3 are the numeric values of print::CutMarkType. updatePreview() casts
    // the checked id to that type and setMarkType() goes the other way.
    for (int t = 1; t <= 3; ++t) {
        auto *r = new QRadioButton(tr("Type %1").arg(t), marksBox);
        r->setObjectName(QStringLiteral("rbType%1").arg(t));
        r->setToolTip(t == 1   ? tr("Marks outside the grid")
                      : t == 2 ? tr("Marks and a trim frame round every card")
                               : tr("Longer marks reaching into the grid"));
        m_types->addButton(r, t);
        marks->addWidget(r, 1, t - 1);
    }
    m_types->button(1)->setChecked(true);
    m_markColorButton = button(marksBox, "btnMarkColor", tr("Colour..."), tr("The colour of the cut marks"));
    marks->addWidget(m_markColorButton, 2, 0, 1, 3);
    connect(m_markColorButton, &QPushButton::clicked, this, [this] { chooseMarkColor(); });
    connect(m_cut, &QCheckBox::toggled, this, [this] {
        if (!m_loading) {
            storeRecord();
            invalidate();
        }
    });
    // The mark type has no field in the layout record, so a click only makes the sheet out of date
    // and stores nothing. idClicked comes from user clicks alone, not from setChecked().
    connect(m_types, &QButtonGroup::idClicked, this, [this] { invalidate(); });
    side->addWidget(marksBox);

    auto *mapBox = new QGroupBox(tr("Print Layout"), this);
    mapBox->setObjectName(QStringLiteral("gbPrintLayout"));
    mapBox->setToolTip(tr("Click to enable or disable printing of individual card"));
    auto *mapLayout = new QVBoxLayout(mapBox);
    m_map = new CardMapWidget(mapBox);
    mapLayout->addWidget(m_map, 0, Qt::AlignCenter);
    // Goes through setCardEnabled(), which changes the sheets already built and so needs no new
    // build.
    connect(m_map, &CardMapWidget::cardToggled, this, [this](int n, bool on) { setCardEnabled(n, on); });
    side->addWidget(mapBox);

    auto *printBox = new QGroupBox(tr("Printer"), this);
    printBox->setObjectName(QStringLiteral("gbPrinter"));
    auto *printForm = new QFormLayout(printBox);
    m_duplex = new QCheckBox(tr("Duplex"), printBox);
    m_duplex->setObjectName(QStringLiteral("chbDuplex"));
    m_duplex->setToolTip(tr("Print the back sheet on the back of the paper"));
    printForm->addRow(m_duplex);
    // Duplex does not change what is on the sheets, only how the printer is set up, so the build
    // stays valid. The switch merely shows or hides the guide outlines of the backs, and these
    // need a finished build.
    connect(m_duplex, &QCheckBox::toggled, this, [this](bool on) { showBackOutlines(on && m_built); });
    m_flip = new QComboBox(printBox);
    m_flip->setObjectName(QStringLiteral("cbbFlipEdge"));
    m_flip->addItems({tr("Long edge"), tr("Short edge")});
    m_flip->setAccessibleName(tr("Flip edge"));
    m_flip->setToolTip(tr("The edge the printer turns the paper over for the back"));
    printForm->addRow(tr("Flip edge :"), m_flip);
    m_behind = new QCheckBox(tr("Place backs behind fronts"), printBox);
    m_behind->setObjectName(QStringLiteral("chbBacksBehind"));
    m_behind->setToolTip(
        tr("Put the back of every card behind its front for the flip edge, whatever the back margins"));
    printForm->addRow(m_behind);
    auto *calibrate = new QPushButton(tr("Calibrate printer..."), printBox);
    calibrate->setObjectName(QStringLiteral("btnCalibrate"));
    calibrate->setToolTip(tr("Print the calibration sheet and enter where its crosshairs landed"));
    connect(calibrate, &QPushButton::clicked, this, [this] { calibratePrinter(); });
    printForm->addRow(calibrate);
    // Both the flip edge and the switch below decide where the backs are placed, so the choice is
    // remembered for the layout and the sheets must be built again.
    connect(m_flip, &QComboBox::currentIndexChanged, this, [this] {
        storeDuplexChoice();
        invalidate();
    });
    connect(m_behind, &QCheckBox::toggled, this, [this] {
        storeDuplexChoice();
        invalidate();
    });
    m_copies = new QSpinBox(printBox);
    m_copies->setObjectName(QStringLiteral("edCopies"));
    m_copies->setRange(1, 100);
    m_copies->setValue(1);
    m_copies->setAccessibleName(tr("Copies"));
    m_copies->hide();
    m_resolution = new QComboBox(printBox);
    m_resolution->setObjectName(QStringLiteral("cbbResolution"));
    m_resolution->addItems({QStringLiteral("300 DPI"), QStringLiteral("600 DPI")});
    m_resolution->setAccessibleName(tr("Export resolution"));
    m_resolution->setToolTip(tr("The resolution of exported pictures"));
    printForm->addRow(tr("Resolution :"), m_resolution);
    side->addWidget(printBox);
    side->addStretch(1);

    // The sheet and its buttons.
    auto *main = new QVBoxLayout;
    root->addLayout(main, 1);
    auto *tools = new QHBoxLayout;
    m_update = button(this, "btnUpdate", tr("Update Print Preview"), tr("Lay the cards out again"));
    m_print = button(this, "btnPrint", tr("Print"), tr("Print the sheets"));
    m_export = button(this, "btnExportImage", tr("Export as image..."), tr("Save the sheet as a picture"));
    m_exportCmyk = button(this, "btnExportCmyk", tr("Export CMYK"), tr("Save the sheet as a CMYK JPEG"));
    connect(m_update, &QPushButton::clicked, this, [this] { updatePreview(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportAsImage(); });
    // The callback is looked up at the time of the click, so it may be set after the window was
    // made. setOutputsEnabled() keeps the button off while it is empty.
    connect(m_exportCmyk, &QPushButton::clicked, this, [this] {
        if (exportCmyk)
            exportCmyk(*this);
    });
    for (QPushButton *b : {m_update, m_print, m_export, m_exportCmyk})
        tools->addWidget(b);
    tools->addStretch(1);
    struct Zoom {
        const char *name;
        const char *text;
        const char *tip;
    };
    const Zoom zooms[] = {{"btnZoom100", "100 %", "Show the sheet at its real size"},
                          {"btnZoomFit", "Fit", "Show the whole sheet"},
                          {"btnZoomOut", "-", "Zoom out"},
                          {"btnZoomIn", "+", "Zoom in"}};
    // The position in the zooms table selects the action below: 0 real size, 1 whole sheet, 2 out,
    // 3 in. A reordered table needs the branches reordered with it.
    for (int i = 0; i < 4; ++i) {
        auto *b = button(this, zooms[i].name, tr(zooms[i].text), tr(zooms[i].tip));
        b->setAccessibleName(tr(zooms[i].tip));
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            ViewState &v = m_preview->view();
            if (i == 0)
                v.setZoomPercent(100);
            else if (i == 1)
                m_view->zoomToPage();
            else if (i == 2)
                m_view->zoomOut();
            else
                m_view->zoomIn();
            // The real-size branch changes only the view state of the document, so the widget has
            // to be brought in line with it afterwards.
            m_view->syncFromModel();
        });
    }
    main->addLayout(tools);

    m_view = new DocumentView(*m_preview, *m_controller, this);
    m_view->setObjectName(QStringLiteral("dtpPrintPreview"));
    m_view->setAccessibleName(tr("Sheet"));
    m_view->setRulersVisible(false);
    main->addWidget(m_view, 1);

    auto *bottom = new QHBoxLayout;
    m_front = button(this, "btnFrontSheet", m_options.frontCaption, tr("Show the front sheet"));
    m_back = button(this, "btnBackSheet", m_options.backCaption, tr("Show the back sheet"));
    connect(m_front, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_back, &QPushButton::clicked, this, [this] { showPage(1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("pbGauge"));
    m_gauge->setAccessibleName(tr("Progress"));
    m_gauge->hide();
    m_cancel = button(this, "btnCancelWork", tr("Cancel"), tr("Stop the work in progress"));
    m_cancel->hide();
    // The click only raises a flag. A running build polls it in its progress callback and stops at
    // the next report.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    bottom->addWidget(m_front);
    bottom->addWidget(m_back);
    bottom->addWidget(m_pageLabel, 1);
    bottom->addWidget(m_gauge, 1);
    bottom->addWidget(m_cancel);
    main->addLayout(bottom);
    resize(1200, 860);
}

// Returns null when nothing is selected, as after the last layout was deleted. The pointer leads
// into m_layouts, so it must not be kept across an erase.
const PaperLayout *PrintPreviewWindow::currentLayout() const
{
    return m_current >= 0 && m_current < int(m_layouts.size()) ? &m_layouts[std::size_t(m_current)] : nullptr;
}

// The number of millimetres in one display unit: with a factor of 25.4, a margin of 12.7 mm is
// shown as 0.5.
double PrintPreviewWindow::displayFactor() const { return unitInfo(m_options.unit).factor; }

void PrintPreviewWindow::selectLayout(int row)
{
    if (row < 0 || row >= int(m_layouts.size()))
        return;
    // Pending edits of the old layout are saved while m_current still points at it, since
    // postRecord() saves the current one. Choosing the same row again posts nothing, and
    // loadRecord() then shows the edited values from m_layouts.
    if (m_dirty && m_current != row)
        guarded(this, [this] { postRecord(); });
    m_current = row;
    m_grid->selectRow(row);
    loadRecord();
    {
        // The choice belongs to the layout: show this one's without storing it again.
        const bool loading = m_loading;
        m_loading = true;
        // The reference keeps a temporary map alive to the end of the block, so the iterator found
        // below stays valid when there are no printer settings.
        const auto &remembered =
            m_options.printer ? m_options.printer->backsBehindFronts : std::map<std::int64_t, std::int32_t>{};
        const auto it = remembered.find(m_layouts[std::size_t(row)].id);
        // An entry for the layout means that backs go behind fronts, and its value is the flip
        // edge. Without an entry the switch is cleared and the flip edge stays as it was.
        m_behind->setChecked(it != remembered.end());
        if (it != remembered.end())
            m_flip->setCurrentIndex(it->second == 1 ? 1 : 0);
        // Puts back the earlier value instead of plain false, so the block would also work inside
        // another loading step.
        m_loading = loading;
    }
    rebuildMap();
    invalidate();
}

// Copies the current record into the widgets. m_loading has to be set first, because each setter
// may emit a change signal whose slot would store a half-loaded mix of old and new values into the
// record.
void PrintPreviewWindow::loadRecord()
{
    const PaperLayout *l = currentLayout();
    if (!l)
        return;
    m_loading = true;
    const std::int64_t values[6] = {l->marginLeft, l->marginTop, l->backLeft, l->backTop, l->gapX, l->gapY};
    for (int i = 0; i < 6; ++i)
        m_margins[i]->setValue(double(values[i]) / kPaperUnitsPerMm / displayFactor());
    // A combo box that is not editable ignores a text it does not hold. The unlisted paper is
    // therefore added first; otherwise the old entry would stay selected and the next
    // storeRecord() would write that wrong paper into the layout.
    const int paper = m_paper->findText(QString::fromStdString(l->paper));
    if (paper < 0)
        m_paper->addItem(QString::fromStdString(l->paper));
    m_paper->setCurrentText(QString::fromStdString(l->paper));
    m_landscape->setChecked(l->landscape);
    m_cut->setChecked(l->cut);
    m_loading = false;
}

// Copies the widgets into the current record in memory and marks it as changed. The database is
// left alone until postRecord() runs.
void PrintPreviewWindow::storeRecord()
{
    if (m_loading || m_current < 0)
        return;
    PaperLayout &l = m_layouts[std::size_t(m_current)];
    std::int64_t *fields[6] = {&l.marginLeft, &l.marginTop, &l.backLeft, &l.backTop, &l.gapX, &l.gapY};
    for (int i = 0; i < 6; ++i) {
        // The way back from loadRecord(): display units to millimetres to the whole units of the
        // database, rounded to the nearest.
        const auto value = std::int64_t(std::llround(m_margins[i]->value() * kPaperUnitsPerMm * displayFactor()));
        // Only a value that really changed is written back, so shown rounding never creeps in.
        const double shown = double(*fields[i]) / kPaperUnitsPerMm / displayFactor();
        // The limit is half of the last digit shown. With two decimals it is 0.005: a stored
        // 3.3333 appears as 3.33, differs by 0.0033 and is left as it is, while a box changed to
        // 3.34 differs by 0.0067 and is written.
        if (std::abs(shown - m_margins[i]->value()) > 0.5 * std::pow(10.0, -m_margins[i]->decimals()))
            *fields[i] = value;
    }
    l.paper = m_paper->currentText().toStdString();
    l.landscape = m_landscape->isChecked();
    l.cut = m_cut->isChecked();
    m_dirty = true;
    // The label is cleared before the size is worked out, so a paper without a known size leaves
    // it blank instead of showing the size of the previous one.
    try {
        m_sizeLabel->setText(QString());
        const print::SheetSize s = print::sheetSize(l);
        m_sizeLabel->setText(QStringLiteral("%1 x %2 mm").arg(double(s.width)).arg(double(s.height)));
    } catch (const std::exception &) {
    }
}

// Saves the current layout if it has unsaved changes and does nothing otherwise. m_dirty is
// cleared only after saveLayout() has returned, so a save that throws leaves the record marked as
// changed. Callers wrap the call in guarded() to show the error.
void PrintPreviewWindow::postRecord()
{
    if (!m_dirty || !m_papers || m_current < 0)
        return;
    m_papers->saveLayout(m_layouts[std::size_t(m_current)]);
    m_dirty = false;
}

void PrintPreviewWindow::deleteRecord()
{
    if (!m_papers || m_current < 0)
        return;
    if (QMessageBox::question(this, tr("Print preview"), m_options.deleteQuestion, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // The database goes first: if it throws, the list and the grid still hold the layout. Erasing
    // the record and removing the row belong together, since a grid row number is also the index
    // into m_layouts.
    m_papers->deleteLayout(m_layouts[std::size_t(m_current)].id);
    m_layouts.erase(m_layouts.begin() + m_current);
    m_grid->removeRow(m_current);
    m_dirty = false;
    // With no current layout and no pending change, selectLayout(0) does not try to save the
    // record that was just deleted.
    m_current = -1;
    if (!m_layouts.empty())
        selectLayout(0);
}

// Works out the front grid from the stored layout, the size of the card's first page and the
// bleed, and gives it to the card map. If the grid cannot be computed, the map is emptied and the
// size reads "unknown", so no cards of an earlier layout stay clickable.
void PrintPreviewWindow::rebuildMap()
{
    const PaperLayout *l = currentLayout();
    if (!l)
        return;
    try {
        Page *front = m_card.page(0);
        const print::SheetGrid grid =
            print::computeSheetGrid(*l, 0, front->docWidth(), front->docHeight(), m_setup.bleed);
        m_map->setGrid(grid, QString::fromStdString(l->paper));
        m_sizeLabel->setText(QStringLiteral("%1 x %2 mm").arg(double(grid.paper.width)).arg(double(grid.paper.height)));
    } catch (const std::exception &) {
        m_map->setGrid({}, {});
        m_sizeLabel->setText(tr("unknown"));
    }
}

void PrintPreviewWindow::setMarkType(print::CutMarkType type)
{
    // Checking a button from code does not emit idClicked, so the slot that invalidates the sheet
    // has to be replaced by the direct call below.
    m_types->button(int(type))->setChecked(true);
    invalidate();
}

// Relies on the toggled signal to store the record and invalidate the sheet. Setting the state it
// already has therefore changes nothing.
void PrintPreviewWindow::setCutMarks(bool on) { m_cut->setChecked(on); }

// Switches one card on or off in the map and on every preview page, so the front and back of a
// number go together. m_built is left alone, as the pages are already up to date, and the next
// build takes the same choice from the map.
void PrintPreviewWindow::setCardEnabled(int number, bool enabled)
{
    m_map->setCardEnabled(number, enabled);
    for (int s = 0; s < m_preview->pageCount(); ++s)
        print::setCardEnabled(*m_preview->page(s), number, enabled);
    m_view->syncFromModel();
    m_view->viewport()->update();
}

void PrintPreviewWindow::setOutputsEnabled(bool enabled)
{
    for (QWidget *w :
         {static_cast<QWidget *>(m_print), static_cast<QWidget *>(m_export), static_cast<QWidget *>(m_resolution)})
        w->setEnabled(enabled);
    // CMYK export needs its callback as well as a finished build.
    m_exportCmyk->setEnabled(enabled && exportCmyk != nullptr);
    const int current = m_preview->currentPageIndex();
    // The sheet buttons lead only to the other side: with the front shown only the back button is
    // on, and with a single sheet both are off.
    m_front->setEnabled(enabled && m_sides > 1 && current != 0);
    m_back->setEnabled(enabled && m_sides > 1 && current != 1);
}

// Marks the preview as out of date without emptying it. The old sheet stays visible, but
// printSheets() and exportSheet() refuse to use it until updatePreview() succeeds.
void PrintPreviewWindow::invalidate()
{
    m_built = false;
    setOutputsEnabled(false);
}

void PrintPreviewWindow::showPage(int index)
{
    if (index < 0 || index >= m_sides)
        return;
    m_preview->setCurrentPageIndex(index);
    m_view->syncFromModel();
    m_view->viewport()->update();
    updatePageLabel();
    // Nothing was built here; the call is repeated because the front and back buttons depend on
    // the page now shown.
    setOutputsEnabled(m_built);
}

// Adds the position to the caption of the side: with the caption "Front" and two sheets, page 0
// reads "Front ( 1/2 )".
void PrintPreviewWindow::updatePageLabel()
{
    const int current = m_preview->currentPageIndex();
    m_pageLabel->setText((current == 0 ? m_options.frontCaption : m_options.backCaption) +
                         QStringLiteral(" ( %1/%2 )").arg(current + 1).arg(m_sides));
}

// Builds the sheets anew from the card, the current layout and the controls, then shows the front.
// Without a layout it returns before touching the cursor or the progress bar. The build runs in
// this thread and handles window events from its progress callback, which is why the update button
// is disabled meanwhile.
void PrintPreviewWindow::updatePreview()
{
    const PaperLayout *layout = currentLayout();
    if (!layout)
        return;
    m_update->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cancelRequested = false;
    m_gauge->show();
    m_cancel->show();
    bool complete = true;
    guarded(this, [&] {
        m_preview->setQuality(m_card.quality());
        m_preview->setHandleEdgeColor(rgbColor(255, 255, 255));
        m_preview->view().setScreenScale(kPreviewDpm);
        print::SheetOptions options;
        options.bleed = m_setup.bleed;
        options.cutMarks = m_cut->isChecked();
        // checkedId() is -1 when no button is checked, and max() turns that into type 1.
        options.markType = print::CutMarkType(std::max(1, m_types->checkedId()));
        options.markColor = m_markColor;
        options.enabled = m_map->enabled();
        options.askStartNumber = askStartNumber;
        options.backsBehindFronts = m_behind->isChecked();
        options.flipEdge = m_flip->currentIndex() == 1 ? 1 : 0;
        // Called by the builder with the cards done so far. Returning false asks it to stop.
        options.progress = [this](int done, int total) {
            m_gauge->setRange(0, total);
            m_gauge->setValue(done);
            // The first call lets the window repaint without handling input. The second delivers
            // the clicks too, and without it a press on Cancel would not reach m_cancelRequested
            // during the build.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QApplication::processEvents();
            return !m_cancelRequested;
        };
        m_preview->setPageCount(m_sides);
        // The outlines belong to the grid of the previous build. They are dropped here, so a
        // one-sided build ends with none.
        m_backOutlines.clear();
        // With two sides s runs 1, then 0. If the back comes out incomplete, the loop ends and the
        // front is not built.
        for (int s = m_sides - 1; s >= 0 && complete; --s) {
            options.side = s;
            m_preview->setCurrentPageIndex(s);
            const print::BuiltSheet built = print::buildSheet(m_card, *m_preview->page(s), *layout, options);
            complete = built.complete;
            if (s == 1) {
                // Each back card's box, turned over onto the front sheet.
                const print::SheetGrid &g = built.grid;
                const auto edge = print::FlipEdge(options.flipEdge);
                for (const DocPoint &p : g.cards) {
                    // Turning the sheet over can swap the corners of a box. If x is mirrored on
                    // paper 210 wide, corners at x = 10 and x = 95 land at 200 and 115; min and
                    // max below turn them into left 115 and right 200.
                    const DocPoint a = print::flipPoint(p, g.paper, edge);
                    const DocPoint b = print::flipPoint({p.x + g.cardWidth, p.y + g.cardHeight}, g.paper, edge);
                    m_backOutlines.push_back(
                        {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
                }
            }
        }
    });
    // Kept outside guarded(), so the gauge, the cursor and the button are reset after an error as
    // well.
    m_gauge->hide();
    m_cancel->hide();
    QApplication::restoreOverrideCursor();
    m_update->setEnabled(true);
    m_preview->setCurrentPageIndex(0);
    m_preview->view().setZoomPercent(100);
    m_view->syncFromModel();
    m_view->zoomToPage();
    m_view->viewport()->update();
    // An incomplete build or an empty front sheet does not count as built, and the outputs stay
    // off.
    m_built = complete && m_preview->page(0)->childCount() > 0;
    showBackOutlines(m_built && m_duplex->isChecked());
    updatePageLabel();
    setOutputsEnabled(m_built);
}

// Prints the sheets first to last, counted from 0 and both included. It needs a finished build and
// lets exceptions through after cleaning up, so print() calls it inside guarded().
void PrintPreviewWindow::printSheets(QPrinter &printer, int first, int last)
{
    const PaperLayout *layout = currentLayout();
    if (!layout || !m_built)
        return;
    // Applied again although print() has done it before its dialog: the user may have picked
    // another paper there, and the sheet fits only the paper of the layout.
    setupPrinterForLayout(printer, *layout, m_copies->value(), m_duplex->isChecked(),
                          print::FlipEdge(m_flip->currentIndex() == 1 ? 1 : 0));
    printer.setDocName(QStringLiteral("Vellora"));
    QtPrinterDevice device(printer);
    // The shift belongs to a side. When only page 2 is printed, first is 1 and the device starts
    // with the shift of the back.
    device.calibrateFor(m_options.printer, first);
    // The outlines are a guide on screen, never on paper.
    showBackOutlines(false);
    // The destructor puts the guide outlines back on every way out, including an exception, if
    // there is still a valid build and duplex is on.
    struct Restore {
        PrintPreviewWindow *window;
        ~Restore() { window->showBackOutlines(window->m_built && window->m_duplex->isChecked()); }
    } restore{this};
    print::PageOutput output(*m_preview);
    output.optimizedPrinting = true;
    output.printQuality = pqDevice;
    m_cancelRequested = false;
    // The handler refers to local objects of this function, output among them. It must be
    // disconnected on both ways out below, or a later progress report would reach objects that no
    // longer exist.
    const auto progress = m_preview->onProgress.connect([&](ProgressType, int, int, float fraction) {
        m_gauge->setRange(0, 1000);
        // The fraction is scaled to a gauge of 1000 steps, so 0.5 sets it to 500.
        m_gauge->setValue(int(fraction * 1000));
        QApplication::processEvents();
        if (m_cancelRequested)
            output.cancel();
    });
    m_gauge->show();
    m_cancel->show();
    // The progress handler processes events while printing. Disabling the window keeps a click
    // from rebuilding or changing the sheets that are being sent to the printer.
    setEnabled(false);
    m_cancel->setEnabled(true);
    try {
        // The last argument is a count: from 0 to 1 gives two pages, from 1 to 1 gives one.
        output.printRange(device, first, last - first + 1);
    } catch (...) {
        // Repeats the clean-up of the normal path before passing the error on, so the message from
        // guarded() appears over a window that is enabled again.
        m_preview->onProgress.disconnect(progress);
        setEnabled(true);
        m_gauge->hide();
        m_cancel->hide();
        throw;
    }
    m_preview->onProgress.disconnect(progress);
    setEnabled(true);
    m_gauge->hide();
    m_cancel->hide();
}

// Asks for the printer and page range, remembers the printer and then prints. The check for an
// installed printer comes first, so the user gets the message instead of a dialog that has nothing
// to offer.
void PrintPreviewWindow::print()
{
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        QMessageBox::information(this, tr("Print preview"), m_options.noPrinterMessage);
        return;
    }
    const PaperLayout *layout = currentLayout();
    if (!layout)
        return;
    // The kept printer with its colour and resolution; the layout decides the paper.
    QPrinter printer(QPrinter::HighResolution);
    if (m_options.printer)
        applyPrinterSettings(*m_options.printer, printer);
    // Done before the dialog opens, so that it shows the paper and duplex setting of the layout
    // over the kept printer settings.
    setupPrinterForLayout(printer, *layout, m_copies->value(), m_duplex->isChecked(),
                          print::FlipEdge(m_flip->currentIndex() == 1 ? 1 : 0));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_sides);
    dialog.setFromTo(1, m_sides);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The accepted printer is stored before printing, so it is remembered even if the job fails.
    // The callback that writes it is optional.
    if (m_options.printer) {
        takePrinterSettings(printer, *m_options.printer);
        if (m_options.printerChanged)
            m_options.printerChanged();
    }
    int first = 0, last = m_sides - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        // Dialog pages count from 1, sheets from 0. With two sides, a range of 2 to 2 gives first
        // = 1 and last = 1. The lower limit of last is first, so the range holds at least one
        // sheet even when the numbers are reversed.
        first = std::clamp(printer.fromPage() - 1, 0, m_sides - 1);
        last = std::clamp(printer.toPage() - 1, first, m_sides - 1);
    }
    guarded(this, [&] { printSheets(printer, first, last); });
}

// Writes only the sheet that is shown, so the back has to be brought up to be exported. It does
// nothing without a finished build, and errors in composing or writing go to the caller.
void PrintPreviewWindow::exportSheet(const QString &fileName, double dpi)
{
    Page *sheet = m_preview->currentPage();
    if (!sheet || !m_built)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Like on paper, the outlines must not appear in the picture. They are taken off before the
    // capture, and Restore brings them back when the function is left.
    showBackOutlines(false);
    struct Restore {
        PrintPreviewWindow *window;
        ~Restore() { window->showBackOutlines(window->m_built && window->m_duplex->isChecked()); }
    } restore{this};
    try {
        // The sheet is rendered anew at the wanted resolution, not copied from the screen. At 300
        // DPI a sheet 210 mm wide becomes about 2480 pixels wide, at 600 DPI about twice that.
        const Bitmap32 bitmap = print::composeSheet(print::captureSheet(*sheet, float(dpiToDpm(dpi))));
        writeExportImage(fileName.toStdString(), bitmap, int(std::lround(dpi)));
    } catch (...) {
        // Override cursors form a stack, so the one set above must be taken off on the error path
        // too, or the wait cursor would stay.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void PrintPreviewWindow::exportAsImage()
{
    const QString filter = QString::fromStdString(RasterRegistry::global().saveFilter());
    const QString name = QFileDialog::getSaveFileName(this, tr("Export as image..."), QString(), filter);
    if (name.isEmpty())
        return;
    const double dpi = m_resolution->currentIndex() == 1 ? 600 : 300;
    guarded(this, [&] { exportSheet(name, dpi); });
}

// Cancelling the dialog keeps the old colour and the finished build. The colour is not part of the
// layout record; whoever opened the window can read it back after closing.
void PrintPreviewWindow::chooseMarkColor()
{
    const std::optional<Color> chosen = ColorDialog::choose(this, m_markColor);
    if (!chosen)
        return;
    m_markColor = *chosen;
    invalidate();
}

// Turns measurements taken from a printed calibration sheet into a shift for each side and a
// scale, and stores them under the name of the printer. The boxes show readings, not corrections,
// so the stored values are converted on the way in and again on the way out.
void PrintPreviewWindow::calibratePrinter()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmCalibrate"));
    dialog.setWindowTitle(tr("Printer calibration"));
    auto *form = new QFormLayout(&dialog);
    auto *printers = new QComboBox(&dialog);
    printers->setObjectName(QStringLiteral("cbbCalibratePrinter"));
    printers->addItems(QPrinterInfo::availablePrinterNames());
    printers->setAccessibleName(tr("Printer"));
    printers->setToolTip(tr("The printer these values belong to"));
    if (const int i = printers->findText(QPrinterInfo::defaultPrinterName()); i >= 0)
        printers->setCurrentIndex(i);
    form->addRow(tr("Printer :"), printers);
    auto *printSheet = new QPushButton(tr("Print calibration sheet"), &dialog);
    printSheet->setObjectName(QStringLiteral("btnPrintCalibration"));
    printSheet->setToolTip(tr("Print crosshairs and rulers on both sides of one sheet"));
    printSheet->setEnabled(printers->count() > 0);
    form->addRow(printSheet);
    auto *hint = new QLabel(tr("Measure how far the crosshair in the top left corner of each side landed from the "
                               "left and the top edge of the paper (20 mm where nothing is off)."),
                            &dialog);
    hint->setWordWrap(true);
    form->addRow(hint);

    const print::PrinterCalibration current =
        m_options.printer ? m_options.printer->calibration(printers->currentText().toStdString())
                          : print::PrinterCalibration{};
    // Makes one measuring box, adds it to the form as its own row and returns it, so that the save
    // step can read the value later.
    const auto reading = [&](const char *name, const QString &label, const QString &tip, double value, double lo,
                             double hi) {
        auto *box = new QDoubleSpinBox(&dialog);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(lo, hi);
        box->setDecimals(2);
        box->setSingleStep(0.1);
        box->setSuffix(QStringLiteral(" mm"));
        box->setValue(value);
        box->setAccessibleName(label);
        box->setToolTip(tip);
        form->addRow(label + QStringLiteral(" :"), box);
        return box;
    };
    const double inset = print::kCrosshairInset;
    const QString fromLeft = tr("Distance of the crosshair from the left edge");
    const QString fromTop = tr("Distance of the crosshair from the top edge");
    // A stored shift is shown as the reading that led to it. With the crosshair meant to be 20 mm
    // from the edge, a shift of 0.5 appears as 19.5, and no shift appears as 20.
    QDoubleSpinBox *fl = reading("edFrontLeft", tr("Front, from the left"), fromLeft, inset - current.front.x, 0, 60);
    QDoubleSpinBox *ft = reading("edFrontTop", tr("Front, from the top"), fromTop, inset - current.front.y, 0, 60);
    QDoubleSpinBox *bl = reading("edBackLeft", tr("Back, from the left"), fromLeft, inset - current.back.x, 0, 60);
    QDoubleSpinBox *bt = reading("edBackTop", tr("Back, from the top"), fromTop, inset - current.back.y, 0, 60);
    // The scale is turned back into a length in the same way: for a 150 mm ruler, a scale of 1
    // shows 150 and a scale of 1.25 shows 120.
    QDoubleSpinBox *ruler = reading("edLongRuler", tr("Long ruler"), tr("The printed length of the 150 mm ruler"),
                                    print::kCalibrationRuler / current.scale, 100, 200);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // This slot and the one for saving capture local variables by reference. That holds because
    // exec() below does not return before the dialog is finished.
    connect(printSheet, &QPushButton::clicked, &dialog, [&] {
        guarded(&dialog, [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPrinterName(printers->currentText());
            // The test sheet has two sides, so duplex is always on here, whatever the duplex box
            // says, with one copy and the flip edge chosen in the window. Without a layout the
            // printer keeps its own paper.
            if (const PaperLayout *layout = currentLayout())
                setupPrinterForLayout(printer, *layout, 1, true, print::FlipEdge(flipEdge()));
            printer.setDocName(QStringLiteral("Vellora calibration"));
            printCalibrationSheet(printer);
        });
    });
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        print::PrinterCalibration c;
        c.front = print::offsetFromReading(fl->value(), ft->value());
        c.back = print::offsetFromReading(bl->value(), bt->value());
        c.scale = print::scaleFromReading(ruler->value());
        // Values that cannot be used are reported and the dialog stays open with the readings, so
        // they can be corrected. Nothing has been stored at this point.
        if (const auto problem = print::calibrationProblem(c)) {
            QMessageBox::warning(&dialog, tr("Printer calibration"), QString::fromStdString(*problem));
            return;
        }
        // An existing calibration of the same printer is replaced. Without a printer name or
        // settings to keep it in, nothing is stored.
        if (m_options.printer && !printers->currentText().isEmpty()) {
            m_options.printer->calibrations[printers->currentText().toStdString()] = c;
            if (m_options.printerChanged)
                m_options.printerChanged();
        }
        dialog.accept();
    });
    Languages::retranslate(&dialog);
    dialog.exec();
}

// The edge is set first. When the switch then turns on, its signal stores the choice with the
// right edge. Any edge other than 1 counts as 0, the long edge.
void PrintPreviewWindow::setBacksBehindFronts(bool on, int edge)
{
    m_flip->setCurrentIndex(edge == 1 ? 1 : 0);
    m_behind->setChecked(on);
}

bool PrintPreviewWindow::backsBehindFronts() const { return m_behind->isChecked(); }

int PrintPreviewWindow::flipEdge() const { return m_flip->currentIndex() == 1 ? 1 : 0; }

void PrintPreviewWindow::setDuplex(bool on) { m_duplex->setChecked(on); }

// Remembers the choice by layout id: an entry means that the switch is on and holds the edge.
// Layout 7 with the switch on and the short edge gives backsBehindFronts[7] = 1, and turning it
// off removes the entry. selectLayout() reads it back in the same form.
void PrintPreviewWindow::storeDuplexChoice()
{
    const PaperLayout *layout = currentLayout();
    if (m_loading || !layout || !m_options.printer)
        return;
    if (m_behind->isChecked())
        m_options.printer->backsBehindFronts[layout->id] = flipEdge();
    else
        m_options.printer->backsBehindFronts.erase(layout->id);
}

namespace {
// The name is the only thing by which showBackOutlines() finds its own rectangles among the shapes
// of the front sheet.
constexpr std::string_view kBackOutlineName = "bko";
}

// Draws the boxes of the back cards, as they fall behind the front, on the front page. Old
// outlines are removed before new ones are added, so it can be called repeatedly without piling
// them up, and passing false simply clears them.
void PrintPreviewWindow::showBackOutlines(bool show)
{
    Page *front = m_preview->pageCount() > 0 ? m_preview->page(0) : nullptr;
    if (!front)
        return;
    UndoStack::SuspendGuard noUndo(m_preview->undoStack());
    // Goes from the end because deleting a child moves the later ones down. Removing child 3 of 5
    // turns child 4 into child 3, and that one has been checked already.
    for (int i = front->childCount() - 1; i >= 0; --i)
        if (front->child(i)->name() == kBackOutlineName)
            front->deleteChild(i);
    if (show && m_sides == 2)
        for (const DocRect &r : m_backOutlines) {
            auto rect = std::make_unique<RectangleShape>();
            RectangleShape &t = *rect;
            // The page takes over ownership here. The reference taken before the move still leads
            // to the shape, so its properties can be set afterwards.
            front->addChild(std::move(rect));
            t.setName(std::string(kBackOutlineName));
            t.setBounds(r.left, r.top, r.width(), r.height());
            t.setUseFill(false);
            t.setUseOutline(true);
            t.setOutlineWidth(0.3f);
            t.setOutlineColor(rgbColor(120, 170, 255));
            t.setMasterAlpha(110);
            // The outlines are only a guide, so a click on the sheet must not pick them up.
            t.setAllowSelect(false);
        }
    if (m_view)
        m_view->viewport()->update();
}

void PrintPreviewWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden. The flag limits the
    // automatic build to the first time; later ones come from the controls.
    if (m_firstActivation) {
        m_firstActivation = false;
        // The first build runs once the window is on screen.
        QMetaObject::invokeMethod(
            this, [this] { updatePreview(); }, Qt::QueuedConnection);
    }
}

void PrintPreviewWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The label is put together in code from a caption and numbers, so it is written again when
    // the language changes.
    if (event->type() == QEvent::LanguageChange)
        updatePageLabel();
}

// QDialog ends here for accepting, rejecting and closing alike, so this is the last place to save
// pending edits. A failed save shows its message and the window closes all the same.
void PrintPreviewWindow::done(int result)
{
    guarded(this, [this] { postRecord(); });
    for (int s = 0; s < m_preview->pageCount(); ++s)
        m_preview->page(s)->clearChildren();
    // The pages are empty now, so the build no longer counts and printing or exporting has to stay
    // off.
    m_built = false;
    setOutputsEnabled(false);
    QDialog::done(result);
}

} // namespace vellora

// The Settings tab: the display unit, the card's paper and bleed (Project settings), the
// editor's own settings (Program settings) and the CMYK preview.
#include "model/document.h"
#include "print/paper_database.h"
#include "print/paper_files.h"
#include "shell/contacts/contact_panel.h"
#include "shell/document_view.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/skins.h"
#include "shell/paper_access.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vellora {

// Builds the project page in full but leaves the program and CMYK pages empty until they are first
// brought to the front. Handlers of controls that the code also sets test m_applyingSettings, so
// that filling a control is not taken for a choice by the user.
QWidget *MainWindow::buildSettingsTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("tsUser"));
    auto *layout = new QVBoxLayout(tab);
    auto *header = new QLabel(tr("User Preferences"), tab);
    header->setObjectName(QStringLiteral("lblUserPreferences"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    auto *unitRow = new QHBoxLayout;
    m_units = new QButtonGroup(tab);
    const struct {
        const char *name;
        QString caption, tip;
        DisplayUnit unit;
    } units[] = {{"rbCm", tr("cm"), tr("Show lengths in centimetres"), DisplayUnit::Centimetre},
                 {"rbMm", tr("mm"), tr("Show lengths in millimetres"), DisplayUnit::Millimetre},
                 {"rbInch", tr("inch"), tr("Show lengths in inches"), DisplayUnit::Inch}};
    for (const auto &u : units) {
        auto *radio = new QRadioButton(u.caption, tab);
        radio->setObjectName(QString::fromLatin1(u.name));
        radio->setToolTip(u.tip);
        // The button's id is the unit's enum value: the click handler casts it back, and
        // setDisplayUnit() finds the button to check by it.
        m_units->addButton(radio, int(u.unit));
        unitRow->addWidget(radio);
    }
    layout->addLayout(unitRow);
    connect(m_units, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_applyingSettings)
            setDisplayUnit(DisplayUnit(id));
    });

    auto *pages = m_settingsPages = new QTabWidget(tab);
    pages->setObjectName(QStringLiteral("tcpaper"));
    layout->addWidget(pages, 1);

    // Project settings: the card's paper and bleed.
    auto *project = new QWidget(pages);
    project->setObjectName(QStringLiteral("tsProject"));
    auto *form = new QFormLayout(project);
    m_vendors = new QComboBox(project);
    m_vendors->setObjectName(QStringLiteral("cbbDefaultPageSize"));
    m_vendors->setToolTip(tr("The maker of the card paper"));
    m_vendors->setAccessibleName(tr("Paper vendor"));
    m_vendors->setProperty("vellora_data", true);
    form->addRow(tr("Vendor :"), m_vendors);
    m_papers = new QComboBox(project);
    m_papers->setObjectName(QStringLiteral("sdblselect"));
    m_papers->setToolTip(tr("The card paper: choosing one sets the card size"));
    m_papers->setAccessibleName(tr("Paper"));
    m_papers->setMaxVisibleItems(14);
    m_papers->setProperty("vellora_data", true);
    form->addRow(tr("Paper :"), m_papers);
    m_bleedBox = new QDoubleSpinBox(project);
    m_bleedBox->setObjectName(QStringLiteral("edtBleed"));
    m_bleedBox->setToolTip(tr("Bleed added on every side of the card"));
    m_bleedBox->setAccessibleName(tr("Bleed"));
    // Without keyboard tracking the value is reported when the entry is finished. Otherwise typing
    // 12 would first set a bleed of 1.
    m_bleedBox->setKeyboardTracking(false);
    form->addRow(tr("Bleed :"), m_bleedBox);
    m_showBleed = new QCheckBox(tr("Show Bleed"), project);
    m_showBleed->setObjectName(QStringLiteral("chkShowBleed"));
    m_showBleed->setToolTip(tr("Show where the card will be cut"));
    form->addRow(m_showBleed);
    m_vendorLabel = new QLabel(project);
    m_vendorLabel->setObjectName(QStringLiteral("lblVendor"));
    m_paperLabel = new QLabel(project);
    m_paperLabel->setObjectName(QStringLiteral("lblPaper"));
    m_sizeLabel = new QLabel(project);
    m_sizeLabel->setObjectName(QStringLiteral("lblSize"));
    m_sizeLabel->setWordWrap(true);
    for (QLabel *l : {m_vendorLabel, m_paperLabel, m_sizeLabel})
        l->setProperty("vellora_dynamic", true);
    form->addRow(tr("Current size :"), m_sizeLabel);
    form->addRow(m_vendorLabel);
    form->addRow(m_paperLabel);
    pages->addTab(project, tr("Project settings"));
    // This signal also fires while fillVendors() clears and fills the list, when the papers must
    // not be read for each passing vendor; fillVendors() calls fillPapers() itself at the end.
    connect(m_vendors, &QComboBox::currentTextChanged, this, [this](const QString &vendor) {
        if (!m_applyingSettings)
            fillPapers(vendor);
    });
    // activated comes from the user's choice and not from setCurrentIndex(), so no test of the
    // flag is needed. Picking the same paper again applies it again.
    connect(m_papers, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            applyPaper(m_papers->itemText(index));
    });
    connect(m_bleedBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (m_applyingSettings)
            return;
        // The box holds the bleed in the display unit and the card in its own; setDisplayUnit()
        // divides by the same factor. With a factor of 10, a shown 0.3 is stored as 3 and comes
        // back as 0.3.
        setBleed(float(value * unitInfo(m_unit).factor));
    });
    connect(m_showBleed, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_applyingSettings)
            setShowBleed(on);
    });

    m_programPage = new QWidget(pages);
    m_programPage->setObjectName(QStringLiteral("tsProgram"));
    pages->addTab(m_programPage, tr("Program settings"));
    m_cmykTab = new QWidget(pages);
    m_cmykTab->setObjectName(QStringLiteral("tsCMYK"));
    pages->addTab(m_cmykTab, tr("CMYK"));
    // Pages are compared by widget, not by index, so their order can change freely. Both ensure
    // calls run at each visit, and ensureProgramPage() returns at once when the page exists.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (m_settingsPages->currentWidget() == m_programPage)
            ensureProgramPage();
        else if (m_settingsPages->currentWidget() == m_cmykTab)
            ensureProfileLists();
    });
    return tab;
}

// Runs once, from ensureProgramPage(). Signals of the filled lists are connected after their items
// are added, and the current values are set afterwards by syncProgramPage(), except for the boxes
// that are set here.
void MainWindow::buildProgramPage(QWidget *program)
{
    auto *pform = new QFormLayout(program);
    const auto combo = [program](const char *name, const QString &tip, const QStringList &items) {
        auto *c = new QComboBox(program);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(tip);
        c->setAccessibleName(tip);
        c->addItems(items);
        return c;
    };
    // The order of the items is their meaning: the index is cast to the document's enum and kept
    // as a number in the settings. The same holds for the two lists below, so an item cannot be
    // moved or inserted without changing what saved numbers select.
    m_multiSelect = combo("cbMultiSelect", tr("Select multiple shapes by..."),
                          {tr("Using [CTRL] + mouse drag"), tr("Starting mouse drag from empty area")});
    pform->addRow(new QLabel(tr("Select multiple shapes by..."), program));
    pform->addRow(m_multiSelect);
    m_performance = combo("cbPerformance", tr("Performance control"),
                          {tr("Favour memory over speed (safest)"), tr("Favour speed over memory (much mem!)")});
    pform->addRow(new QLabel(tr("Performance control"), program));
    pform->addRow(m_performance);
    m_resample = combo("cbResample", tr("Resample method"),
                       {tr("Fast, low quality"), tr("Medium"), tr("High"), tr("Superhigh (slow)")});
    pform->addRow(new QLabel(tr("Resample method"), program));
    pform->addRow(m_resample);
    auto *gridBox = new QGroupBox(tr("Grid :"), program);
    gridBox->setObjectName(QStringLiteral("gbGrid"));
    auto *gridForm = new QFormLayout(gridBox);
    auto *showGrid = new QCheckBox(tr("Show Grid"), gridBox);
    showGrid->setObjectName(QStringLiteral("chkShowGrid"));
    auto *snapGrid = new QCheckBox(tr("Snap To Grid"), gridBox);
    snapGrid->setObjectName(QStringLiteral("chkSnapGrid"));
    showGrid->setToolTip(tr("Show the grid over the card"));
    snapGrid->setToolTip(tr("Shapes moved or sized land on the grid"));
    m_gridSize = new QDoubleSpinBox(gridBox);
    m_gridSize->setObjectName(QStringLiteral("edtGridSize"));
    m_gridSize->setToolTip(tr("Grid size in millimetres"));
    m_gridSize->setAccessibleName(tr("Grid size"));
    m_gridSize->setRange(0, 100);
    m_gridSize->setSingleStep(0.5);
    m_gridSize->setSuffix(tr(" mm"));
    gridForm->addRow(showGrid);
    gridForm->addRow(snapGrid);
    gridForm->addRow(tr("Gridsize :"), m_gridSize);
    pform->addRow(gridBox);
    m_languageList = new QComboBox(program);
    m_languageList->setObjectName(QStringLiteral("cbLanguage"));
    m_languageList->setToolTip(tr("The language of the windows"));
    m_languageList->setAccessibleName(tr("Language"));
    m_languageList->setProperty("vellora_data", true);
    // Items are added in the order of entries(), because the list's index is passed straight to
    // setLanguage() and is set from active().
    for (const Languages::Entry &e : m_languages->entries())
        m_languageList->addItem(e.name);
    pform->addRow(tr("Language :"), m_languageList);
    connect(m_languageList, &QComboBox::activated, this, [this](int index) {
        if (!m_applyingSettings && index >= 0)
            (void)setLanguage(index);
    });
    m_themeList = new QComboBox(program);
    m_themeList->setObjectName(QStringLiteral("swgl"));
    m_themeList->setToolTip(tr("The colours of the windows"));
    m_themeList->setAccessibleName(tr("Skin"));
    m_themeList->setProperty("vellora_data", true);
    m_themeList->addItems(m_skins->names());
    pform->addRow(tr("Skin :"), m_themeList);
    // The skin goes by its name, not its index, and syncProgramPage() looks the saved name up in
    // the same way. Skins added to the list or taken from it therefore do not shift the choice.
    connect(m_themeList, &QComboBox::activated, this, [this](int index) {
        if (!m_applyingSettings && index >= 0)
            (void)setSkin(m_themeList->itemText(index));
    });
    m_connectAtStart = new QCheckBox(tr("Default connect to database "), program);
    m_connectAtStart->setObjectName(QStringLiteral("schdb"));
    m_connectAtStart->setToolTip(tr("Connect the contact records when Vellora starts"));
    m_connectAtStart->setAccessibleName(tr("Default connect to database "));
    // Set before the signal is connected, so that opening this page does not itself connect or
    // disconnect the records.
    m_connectAtStart->setChecked(m_settings.connectDb);
    pform->addRow(m_connectAtStart);
    connect(m_connectAtStart, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_applyingSettings)
            m_contacts->setConnected(on);
    });
    auto *save = new QPushButton(tr("Save settings"), program);
    save->setObjectName(QStringLiteral("btnSaveSettings"));
    save->setToolTip(tr("Keep these settings for the next start"));
    pform->addRow(save);

    // Adding the first item to an empty combo box moves its index from -1 to 0. Connected any
    // earlier, this handler would put choice 0 into the document before the real value had been
    // read. The document takes the new value at once, and m_settings gets a copy for
    // writeSettings().
    connect(m_multiSelect, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_applyingSettings && i >= 0) {
            m_doc->setMultiSelectMethod(MultiSelectMethodType(i));
            m_settings.multiSelectMethod = i;
        }
    });
    connect(m_performance, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_applyingSettings && i >= 0) {
            m_doc->setPerformance(DocPerformanceType(i));
            m_settings.performance = i;
        }
    });
    connect(m_resample, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_applyingSettings && i >= 0) {
            m_doc->setQuality(StretchFilter(i));
            m_settings.resampleMethod = i;
            // The view is synchronised here, unlike for the two lists above, so that the new
            // resample method shows on the card.
            m_view->syncFromModel();
        }
    });
    // The check boxes mirror the View menu's actions.
    showGrid->setChecked(action("acHelpersGrid")->isChecked());
    snapGrid->setChecked(action("acSnapToGrid")->isChecked());
    // trigger() flips a checkable action, so it is called only when box and action differ; with
    // both on, it would switch the grid off again. clicked is not emitted by setChecked(), so the
    // update coming back from the action does not start a loop.
    connect(showGrid, &QCheckBox::clicked, this, [this](bool on) {
        if (action("acHelpersGrid")->isChecked() != on)
            action("acHelpersGrid")->trigger();
    });
    connect(snapGrid, &QCheckBox::clicked, this, [this](bool on) {
        if (action("acSnapToGrid")->isChecked() != on)
            action("acSnapToGrid")->trigger();
    });
    // changed also fires when the action's text or enabled state changes; setting the box to the
    // state it has does nothing. The box is the context object, so the connection ends with it and
    // the captured pointer is not used after that.
    connect(action("acHelpersGrid"), &QAction::changed, showGrid,
            [this, showGrid] { showGrid->setChecked(action("acHelpersGrid")->isChecked()); });
    connect(action("acSnapToGrid"), &QAction::changed, snapGrid,
            [this, snapGrid] { snapGrid->setChecked(action("acSnapToGrid")->isChecked()); });
    // Keyboard tracking stays on for this box, so a size is applied while it is typed: entering 12
    // applies 1 and then 12.
    connect(m_gridSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (m_applyingSettings)
            return;
        m_doc->setDefaultGridSize(float(v));
        m_settings.gridSize = float(v);
        m_view->syncFromModel();
    });
    // A value typed and left is applied as well (the box keeps it within its range).
    connect(m_gridSize, &QDoubleSpinBox::editingFinished, this, [this] {
        // The box's value is narrowed to float just as it was when stored. Compared as a double,
        // 0.1 would differ from the stored 0.1f and be applied again each time the box is left.
        if (m_applyingSettings || m_doc->defaultGridSize() == float(m_gridSize->value()))
            return;
        m_doc->setDefaultGridSize(float(m_gridSize->value()));
        m_settings.gridSize = float(m_gridSize->value());
        m_view->syncFromModel();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (writeSettings())
            showStatusText(tr("Settings saved"));
    });
}

void MainWindow::ensureProgramPage()
{
    // m_multiSelect is null until buildProgramPage() sets it, so it serves as the mark that the
    // page exists.
    if (m_multiSelect)
        return;
    m_languages->buildInEnglish(m_programPage, [this] { buildProgramPage(m_programPage); });
    // Must follow the build, which leaves the lists on their first items and the grid size at
    // zero.
    syncProgramPage();
}

// The page shows what the document and the managers hold.
void MainWindow::syncProgramPage()
{
    // Before the page is built there is nothing to fill; ensureProgramPage() calls here again
    // after building it.
    if (!m_multiSelect || !m_doc)
        return;
    // The flag's former value is put back at the end, so a call made while other settings are
    // being applied does not lift the guard too early.
    const bool was = m_applyingSettings;
    m_applyingSettings = true;
    m_gridSize->setValue(m_doc->defaultGridSize());
    m_multiSelect->setCurrentIndex(int(m_doc->multiSelectMethod()));
    m_performance->setCurrentIndex(int(m_doc->performance()));
    // Keeps the index on one of the four items: a quality of 5 would show the last one, index 3.
    m_resample->setCurrentIndex(std::clamp(int(m_doc->quality()), 0, 3));
    m_languageList->setCurrentIndex(m_languages->active());
    // A saved skin that is not in the list gives -1, which leaves the box blank.
    m_themeList->setCurrentIndex(m_themeList->findText(QString::fromStdString(m_settings.themes)));
    m_applyingSettings = was;
}

// The caller may pass a database it has open already; with null, one is opened for this call.
void MainWindow::fillVendors(PaperDatabase *open)
{
    m_applyingSettings = true;
    m_vendors->clear();
    std::optional<PaperDatabase> opened;
    // The optional owns the database opened here and lives to the end of the function, so the
    // pointer is still good for the fillPapers() call below, which then need not open it again.
    if (!open && (opened = openUserPapers(m_folders)))
        open = &*opened;
    if (open)
        for (const std::string &v : open->vendors())
            m_vendors->addItem(QString::fromStdString(v));
    // Without a vendor called Standard the first one is chosen.
    const int standard = m_vendors->findText(QStringLiteral("Standard"));
    m_vendors->setCurrentIndex(standard >= 0 ? standard : 0);
    m_applyingSettings = false;
    // The vendor signal was held back during the fill, so the papers are listed by hand, also when
    // the vendor is the same as before.
    fillPapers(m_vendors->currentText(), open);
}

void MainWindow::fillPapers(const QString &vendor, PaperDatabase *open)
{
    const bool was = m_applyingSettings;
    m_applyingSettings = true;
    m_papers->clear();
    std::optional<PaperDatabase> opened;
    if (!open && (opened = openUserPapers(m_folders)))
        open = &*opened;
    // Stays empty unless a database could be read, so m_listedVendor names the vendor whose papers
    // are really in the list.
    m_listedVendor.clear();
    if (PaperDatabase *papers = open) {
        // The description travels along as the item's user data; the text is the format name that
        // applyPaper() looks up.
        for (const PaperFormat &f : papers->formats(vendor.toStdString()))
            m_papers->addItem(QString::fromStdString(f.name), QString::fromStdString(f.description));
        m_listedVendor = vendor;
    }
    // The first item added became current by itself. Nothing is selected instead, so the list does
    // not claim a paper that the card may not have.
    m_papers->setCurrentIndex(-1);
    m_applyingSettings = was;
}

// Takes the first layout of the named format. If the database does not open, the format has no
// layout or its card size is not positive, the card stays as it was.
void MainWindow::applyPaper(const QString &format)
{
    auto papers = openUserPapers(m_folders);
    if (!papers)
        return;
    const std::vector<PaperLayout> layouts = papers->layouts(format.toStdString());
    if (layouts.empty() || layouts.front().cardWidth <= 0 || layouts.front().cardHeight <= 0)
        return;
    const PaperLayout &l = layouts.front();
    // The card's fields must be set before setDisplayUnit(), which writes the size label from them
    // and goes on to rebuild the page.
    m_card.paperVendor = l.vendor;
    m_card.paperModel = l.format;
    m_card.cardWidth = float(l.cardWidth);
    m_card.cardHeight = float(l.cardHeight);
    m_vendorLabel->setText(QString::fromStdString(l.vendor));
    m_paperLabel->setText(QString::fromStdString(l.format));
    // The display follows the paper: "mm" shows millimetres, any other unit text shows inches.
    setDisplayUnit(l.units == "mm" ? DisplayUnit::Millimetre : DisplayUnit::Inch);
}

QString MainWindow::sizeLabelText() const
{
    // The separator comes from the window's locale, so 8.5 reads 8,5 where a comma is usual.
    const QChar sep = locale().decimalPoint().at(0);
    return QString::fromStdString(m_card.sizeLabel(m_unit, char(sep.toLatin1()), m_card.paperModel));
}

void MainWindow::updateSizeLabel() { m_sizeLabel->setText(sizeLabelText()); }

// Changes how lengths are shown and leaves the bleed stored in m_card alone. It also serves to
// refresh the size label, ruler and page after applyPaper(), so it runs in full even when the unit
// stays the same. The document and the view may still be null.
void MainWindow::setDisplayUnit(DisplayUnit unit)
{
    m_unit = unit;
    const UnitInfo &u = unitInfo(unit);
    const bool was = m_applyingSettings;
    // Narrowing the range can change the box's old value and emit valueChanged; without the guard
    // that number would be stored as the card's bleed in the new unit.
    m_applyingSettings = true;
    if (QAbstractButton *b = m_units->button(int(unit)))
        b->setChecked(true);
    // Decimals and range come before the value, because setValue() rounds and clamps to those in
    // force. With an old maximum of 1, a bleed of 3 would be cut to 1.
    m_bleedBox->setDecimals(4);
    m_bleedBox->setRange(0, u.bleedMax);
    m_bleedBox->setSingleStep(u.bleedStep);
    m_bleedBox->setValue(m_card.bleed / u.factor);
    m_applyingSettings = was;
    updateSizeLabel();
    if (m_view)
        m_view->setRulerUnit(u.factor);
    // Both are read before the rebuild, which can mark the document as modified. A clean document
    // with 5 shapes before and after is marked clean again; with 4 left it stays modified, and one
    // that was modified before keeps its mark.
    const bool wasModified = m_doc && m_doc->isModified();
    const int shapes = m_doc ? m_doc->shapeCount() : 0;
    if (m_doc && m_view)
        rebuildPageSize();
    // Choosing how lengths are shown changes nothing on the card, unless the rebuild removed a
    // card outline.
    if (m_doc && !wasModified && m_doc->shapeCount() == shapes) {
        m_doc->setModified(false);
        m_doc->setDocumentModified(false);
    }
}

} // namespace vellora

/*
 * Walks the user through four steps that turn a template into a card, with a live preview beside
 * them, and hands the built card to a callback. The creator object holds the template, texts,
 * paper and typeface; the widgets write the user's choices into it and ask the preview to draw
 * itself again. Moving between steps ends in showStep, which fills the page from the creator and
 * sets the buttons. One flag, m_filling, marks changes the code itself makes to the lists, so that
 * their signals are not taken for choices of the user. The owner calls start before showing the
 * dialog and receives the card through onFinish.
 */
#include "shell/templates/card_creator_dialog.h"

#include "model/document.h"
#include "print/linked_fields.h"
#include "shell/mainwindow/languages.h"
#include "shell/paper_access.h"
#include "shell/templates/template_browser.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace vellora {

namespace {

QString fromStd(const std::string &s) { return QString::fromStdString(s); }

// The grey around the card in the preview, as wide as the card is tall at most.
constexpr QRgb kSurround = 0xFF8C8C8C;

} // namespace

// ---- preview --------------------------------------------------------------------------------

CardPreview::CardPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dtpDocument1"));
    setAccessibleName(tr("Preview of the card"));
    setMinimumSize(298, 163);
}

// The document is borrowed, not owned: it must outlive the preview or be replaced by another call.
// A null pointer is accepted and leaves just the grey surround.
void CardPreview::setDocument(Document *document)
{
    m_doc = document;
    refresh();
}

// The index is kept as given and clamped when drawing, so asking for page 1 of a card with a
// single page shows page 0.
void CardPreview::setPageIndex(int index)
{
    m_page = index;
    refresh();
}

// Renders the page into m_picture, which paintEvent then merely copies to the screen. Starting
// from a null image means that a missing document, a tiny widget or a failed rendering leaves no
// outdated picture behind.
void CardPreview::refresh()
{
    m_picture = QImage();
    if (m_doc && m_doc->pageCount() > 0 && width() > 40 && height() > 40) {
        const int page = std::clamp(m_page, 0, m_doc->pageCount() - 1);
        // The page is made current while it is measured and drawn, and the former page is put back
        // afterwards, since the document belongs to someone else. A former index below zero is
        // restored as 0.
        const int shown = m_doc->currentPageIndex();
        m_doc->setCurrentPageIndex(page);
        const float w = m_doc->pageWidth(), h = m_doc->pageHeight();
        // Guards the divisions below. For a 90 by 50 page in a 298 by 163 widget the scales are
        // 238.4 / 90 = 2.65 and 130.4 / 50 = 2.61; the smaller one wins so that both sides fit,
        // and a screen ratio of 2 doubles it to 5.22.
        if (w > 0 && h > 0) {
            // The card fills the preview less a surround of a tenth on each side.
            const float dpm = std::min((width() * 0.8f) / w, (height() * 0.8f) / h) * float(devicePixelRatioF());
            try {
                Bitmap32 bitmap = m_doc->renderPage(page, dpm, dtScreen);
                // The QImage made here only points into the bitmap's memory, which goes away at
                // the end of the try block; copy() gives the picture pixels of its own.
                m_picture = QImage(reinterpret_cast<const uchar *>(bitmap.bits()), bitmap.width(), bitmap.height(),
                                   bitmap.width() * 4, QImage::Format_ARGB32)
                                .copy();
                // The pixels were rendered for the physical screen, so the picture carries the
                // ratio to be laid out in logical units when it is painted.
                m_picture.setDevicePixelRatio(devicePixelRatioF());
            } catch (const std::exception &e) {
                // The error stops here so that the page restore below still runs; the user sees
                // the empty surround.
                std::fprintf(stderr, "vellora: the preview cannot be drawn: %s\n", e.what());
            }
        }
        m_doc->setCurrentPageIndex(shown < 0 ? 0 : shown);
    }
    update();
}

void CardPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kSurround));
    if (m_picture.isNull())
        return;
    // Logical size, not pixels: a picture 476 pixels wide at ratio 2 is centred as 238 wide,
    // matching the widget's own coordinates.
    const QSizeF size = m_picture.deviceIndependentSize();
    const QPointF at((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.fillRect(QRectF(at + QPointF(2, 2), size), QColor(0, 0, 0, 70)); // the card lifts off
    painter.drawImage(at, m_picture);
}

// The scale is derived from the widget's size, so a new size needs a new rendering rather than a
// stretched picture.
void CardPreview::resizeEvent(QResizeEvent *) { refresh(); }

// ---- dialog ---------------------------------------------------------------------------------

CardCreatorDialog::CardCreatorDialog(const AppFolders &folders, const Languages &languages, TemplateBrowser &browser,
                                     QWidget *parent)
    : QDialog(parent), m_folders(folders), m_languages(languages), m_browser(browser)
{
    setObjectName(QStringLiteral("creator"));
    setWindowTitle(m_languages.constant("strDesignWizard", tr("Design a new card")));
    setAccessibleName(tr("Card creator"));
    // Modal rather than above every window: the template browser it opens must show over it.
    resize(900, 540);

    auto *layout = new QVBoxLayout(this);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("lblStep"));
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_header->setFont(bold);
    // Set on the labels whose text is written while the dialog runs; the lists filled with data
    // carry vellora_data instead.
    m_header->setProperty("vellora_dynamic", true);
    layout->addWidget(m_header);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblStepHint"));
    m_hint->setWordWrap(true);
    m_hint->setProperty("vellora_dynamic", true);
    layout->addWidget(m_hint);

    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);
    // Pages must be added in the order of the steps, because showStep uses the step number
    // directly as the page index.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    body->addWidget(m_pages, 1);

    // Step 1: the template.
    auto *pick = new QWidget(m_pages);
    pick->setObjectName(QStringLiteral("tsTemplate"));
    auto *pickLayout = new QVBoxLayout(pick);
    auto *load = new QPushButton(tr("Choose a template..."), pick);
    load->setObjectName(QStringLiteral("btnLoadTemplate"));
    load->setToolTip(tr("Pick one of the designed cards"));
    load->setMinimumHeight(48);
    auto *plain = new QPushButton(tr("Start from a plain layout..."), pick);
    plain->setObjectName(QStringLiteral("btnNewTemplate"));
    plain->setToolTip(tr("Pick a card with text only, to design yourself"));
    plain->setMinimumHeight(48);
    m_templateName = new QLabel(pick);
    m_templateName->setObjectName(QStringLiteral("lblTemplate"));
    m_templateName->setProperty("vellora_dynamic", true);
    pickLayout->addWidget(load);
    pickLayout->addWidget(plain);
    pickLayout->addWidget(m_templateName);
    pickLayout->addStretch(1);
    // Both buttons take the same path through the browser and loadTemplate; they differ only in
    // the mode, which decides what the browser offers.
    connect(load, &QPushButton::clicked, this, [this] { chooseTemplate(BrowserMode::Creator); });
    connect(plain, &QPushButton::clicked, this, [this] { chooseTemplate(BrowserMode::CreatorNew); });
    m_pages->addWidget(pick);

    // Step 2: the card size.
    auto *size = new QWidget(m_pages);
    size->setObjectName(QStringLiteral("tsSize"));
    auto *sizeForm = new QFormLayout(size);
    m_vendors = new QComboBox(size);
    m_vendors->setObjectName(QStringLiteral("cbbVendor"));
    m_vendors->setToolTip(tr("The maker of the card paper"));
    m_vendors->setAccessibleName(tr("Paper vendor"));
    m_vendors->setProperty("vellora_data", true);
    sizeForm->addRow(m_languages.constant("strProducent", tr("Vendor :")), m_vendors);
    m_papers = new QListWidget(size);
    m_papers->setObjectName(QStringLiteral("lbPaper"));
    m_papers->setToolTip(tr("The card paper: choosing one sets the card size"));
    m_papers->setAccessibleName(tr("Paper"));
    m_papers->setProperty("vellora_data", true);
    sizeForm->addRow(tr("Paper :"), m_papers);
    m_sizeLabel = new QLabel(size);
    m_sizeLabel->setObjectName(QStringLiteral("lblSize"));
    m_sizeLabel->setProperty("vellora_dynamic", true);
    sizeForm->addRow(tr("Current size :"), m_sizeLabel);
    m_paperLabel = new QLabel(size);
    m_paperLabel->setObjectName(QStringLiteral("lblPaper"));
    m_paperLabel->setProperty("vellora_dynamic", true);
    sizeForm->addRow(m_paperLabel);
    // A new vendor replaces the list of papers but selects none of them, so the card keeps its
    // size until a paper is clicked.
    connect(m_vendors, &QComboBox::currentTextChanged, this, [this](const QString &vendor) {
        if (!m_filling)
            fillPapers(vendor, {});
    });
    // The text is empty when the list loses its current item, which is no choice of a paper.
    connect(m_papers, &QListWidget::currentTextChanged, this, [this](const QString &paper) {
        if (!m_filling && !paper.isEmpty())
            (void)choosePaper(paper);
    });
    m_pages->addWidget(size);

    // Step 3: the personal data and the typeface. The edits bear the contact panel's names.
    auto *data = new QWidget(m_pages);
    data->setObjectName(QStringLiteral("tsData"));
    auto *dataLayout = new QVBoxLayout(data);
    auto *grid = new QGridLayout;
    dataLayout->addLayout(grid);
    int companyRow = 0, personRow = 0;
    for (const print::ContactField &f : print::textLinkFields()) {
        // The number follows the first seven characters of the edit's name, so a name ending in 12
        // after them gives 12. It must lie between 1 and 14, as it picks the slot in m_edits and
        // m_labels.
        const int number = std::stoi(std::string(f.editName.substr(7)));
        // Numbers 6 to 10, 13 and 14 go to the right pair of columns, the others to the left. Each
        // side counts its own rows, so both fill from the top without gaps whatever order the
        // fields come in.
        const bool person = number >= 6 && number != 11 && number != 12;
        const int row = person ? personRow++ : companyRow++;
        auto *label = new QLabel(QCoreApplication::translate("vellora::CardCreatorDialog", f.label.data()), data);
        label->setObjectName(QStringLiteral("sLabel%1").arg(number));
        auto *edit = new QLineEdit(data);
        edit->setObjectName(QString::fromLatin1(f.editName.data(), qsizetype(f.editName.size())));
        edit->setAccessibleName(label->text());
        edit->setToolTip(tr("Shown on the card where the template has it"));
        label->setBuddy(edit);
        grid->addWidget(label, row, person ? 2 : 0);
        grid->addWidget(edit, row, person ? 3 : 1);
        // The fields have to cover all fourteen slots: showDataPage hides every edit and label
        // without testing for null.
        m_edits[number - 1] = edit;
        m_labels[number - 1] = label;
        // An owned copy for the lambda, which lives as long as the edit and so longer than the
        // loop variable.
        const std::string name(f.editName);
        // textEdited reports typing but not setText, so filling the edits in showDataPage does not
        // write the values back into the creator.
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) {
            m_creator.setValue(name, text.toStdString());
            m_preview->refresh();
        });
    }
    m_noData = new QLabel(tr("This template has no texts to fill in."), data);
    m_noData->setObjectName(QStringLiteral("lblNoData"));
    dataLayout->addWidget(m_noData);
    auto *fontRow = new QFormLayout;
    m_fonts = new QFontComboBox(data);
    m_fonts->setObjectName(QStringLiteral("cbbFont"));
    m_fonts->setToolTip(tr("The typeface of every text of the card"));
    m_fonts->setAccessibleName(tr("Typeface"));
    m_fonts->setProperty("vellora_data", true);
    fontRow->addRow(m_languages.constant("strFont", tr("Font :")), m_fonts);
    dataLayout->addLayout(fontRow);
    dataLayout->addStretch(1);
    // Setting the creator's own font in showDataPage raises this signal too; the flag keeps that
    // from being stored as a choice.
    connect(m_fonts, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (m_filling)
            return;
        m_creator.setFontName(font.family().toStdString());
        m_preview->refresh();
    });
    m_pages->addWidget(data);

    // Step 4: finish.
    auto *done = new QWidget(m_pages);
    done->setObjectName(QStringLiteral("tsFinish"));
    auto *doneLayout = new QVBoxLayout(done);
    auto *doneText = new QLabel(tr("Your card is ready. Press Finish to open it in the editor, where you can "
                                   "change everything and save it."),
                                done);
    doneText->setWordWrap(true);
    doneLayout->addWidget(doneText);
    doneLayout->addStretch(1);
    m_pages->addWidget(done);

    // The preview with the side it shows.
    m_previewBox = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_preview = new CardPreview(m_previewBox);
    m_preview->setDocument(&m_creator.preview());
    previewLayout->addWidget(m_preview, 1);
    auto *sides = new QHBoxLayout;
    m_front = new QToolButton(m_previewBox);
    m_front->setObjectName(QStringLiteral("btnPreviewFront"));
    m_front->setText(tr("Front"));
    m_front->setToolTip(tr("Show the front of the card"));
    m_front->setCheckable(true);
    m_front->setChecked(true);
    m_front->setAutoExclusive(true);
    m_backSide = new QToolButton(m_previewBox);
    m_backSide->setObjectName(QStringLiteral("btnPreviewBack"));
    m_backSide->setText(tr("Back"));
    m_backSide->setToolTip(tr("Show the back of the card"));
    m_backSide->setCheckable(true);
    m_backSide->setAutoExclusive(true);
    sides->addStretch(1);
    sides->addWidget(m_front);
    sides->addWidget(m_backSide);
    sides->addStretch(1);
    previewLayout->addLayout(sides);
    // clicked is raised by the user's press, not by setChecked, so code that checks a side button
    // also has to set the page itself, as loadTemplate does.
    connect(m_front, &QToolButton::clicked, this, [this] { m_preview->setPageIndex(0); });
    connect(m_backSide, &QToolButton::clicked, this, [this] { m_preview->setPageIndex(1); });
    body->addWidget(m_previewBox, 1);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    m_backButton = new QPushButton(m_languages.constant("strBtnBack", tr("< Back")), this);
    m_backButton->setObjectName(QStringLiteral("btnPrior"));
    m_backButton->setToolTip(tr("Go to the previous step"));
    m_nextButton = new QPushButton(m_languages.constant("strBtnNext", tr("Next >")), this);
    m_nextButton->setObjectName(QStringLiteral("btnNext"));
    m_nextButton->setToolTip(tr("Go to the next step"));
    m_nextButton->setDefault(true);
    m_finishButton = new QPushButton(m_languages.constant("strExecute", tr("Finish")), this);
    m_finishButton->setObjectName(QStringLiteral("btnFinish"));
    m_finishButton->setToolTip(tr("Open the card in the editor"));
    auto *cancel = new QPushButton(m_languages.constant("strBtnCancel", tr("Cancel")), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setToolTip(tr("Close the creator without making a card"));
    for (QPushButton *b : {m_backButton, m_nextButton, m_finishButton, cancel})
        buttons->addWidget(b);
    connect(m_backButton, &QPushButton::clicked, this, [this] { back(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { next(); });
    connect(m_finishButton, &QPushButton::clicked, this, [this] { finish(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Has to come last, as it touches widgets from all the pages, the preview and the button row.
    showStep();
}

CardCreatorDialog::~CardCreatorDialog() = default;

// Numbers count from 1 as in the edits' names; anything outside 1 to 14 gives null.
QLineEdit *CardCreatorDialog::edit(int number) const
{
    return number >= 1 && number <= 14 ? m_edits[number - 1] : nullptr;
}

// Rewinds the steps but leaves the creator alone, so a template loaded before stays loaded. The
// editor's paper is merely highlighted in the lists, not applied to the card. The vendors come
// first because the papers are listed for the vendor that ends up selected.
void CardCreatorDialog::start(const CardSetup &editorCard)
{
    m_steps.reset();
    fillVendors(fromStd(editorCard.paperVendor));
    fillPapers(m_vendors->currentText(), fromStd(editorCard.paperModel));
    showStep();
}

// Brings the whole dialog in line with the current step and the creator's state. It can be called
// repeatedly, and loadTemplate does so even when the step has not changed.
void CardCreatorDialog::showStep()
{
    const int step = m_steps.current();
    m_pages->setCurrentIndex(step);
    // Steps count from zero inside and from one in the caption: step 0 with a last step of 3
    // passes 1 and 4.
    m_header->setText(fromStd(stepCaption(
        m_languages.constant("strStepDisplay", tr("Step %d of %d")).toStdString(), step + 1, m_steps.last() + 1)));
    // Indexed by the step, so a new step needs its hint at the same position. QT_TR_NOOP only
    // marks the texts for translation; tr looks them up when they are shown.
    static const char *const hints[] = {
        QT_TR_NOOP("Choose the design your card starts from."),
        QT_TR_NOOP("Choose the paper you will print on: it sets the size of the card."),
        QT_TR_NOOP("Type what the card should say, and choose its typeface."),
        QT_TR_NOOP("Look at both sides of your card."),
    };
    m_hint->setText(tr(hints[step]));
    // Before a template is chosen there is nothing worth previewing, so the pages get the full
    // width.
    m_previewBox->setVisible(step != CardCreator::kPageTemplate);
    if (step == CardCreator::kPageFinish)
        m_preview->setMinimumSize(470, 260);
    else
        m_preview->setMinimumSize(298, 163);
    // Filled on each visit, since a template loaded in the meantime can link other edits and bring
    // another typeface.
    if (step == CardCreator::kPageData)
        showDataPage();
    if (step == CardCreator::kPageSize)
        updateSizeLabel();
    m_finishButton->setEnabled(m_steps.finishEnabled());
    m_nextButton->setEnabled(m_steps.nextEnabled());
    m_backButton->setEnabled(m_steps.backEnabled());
    // baseName stops at the first dot, so a file called rose.blue.vlx is shown as "rose".
    m_templateName->setText(m_creator.hasTemplate()
                                ? tr("Template: %1").arg(QFileInfo(fromStd(m_creator.templatePath().string())).baseName())
                                : QString());
    m_preview->refresh();
}

void CardCreatorDialog::next()
{
    // The first step is the only one with a condition: without a template the later pages would
    // have nothing to work on.
    const bool allowed = m_steps.current() != CardCreator::kPageTemplate || m_creator.hasTemplate();
    if (!allowed) {
        // A handler set by the owner takes the place of the message box, which would otherwise
        // wait for an answer.
        if (onNoTemplate)
            onNoTemplate();
        else
            tell(tr("Please choose a template first."), MessageKind::Information);
        return;
    }
    if (m_steps.next(allowed))
        showStep();
}

void CardCreatorDialog::back()
{
    if (m_steps.prior())
        showStep();
}

void CardCreatorDialog::chooseTemplate(BrowserMode mode)
{
    const QString path = m_browser.choose(mode);
    // An empty path means the browser was closed without a choice; the template loaded before, if
    // any, stays.
    if (path.isEmpty())
        return;
    // Picking a template counts as finishing the first step, so the dialog moves on by itself, but
    // not when a later step is showing.
    if (loadTemplate(path) && m_steps.current() == CardCreator::kPageTemplate)
        next();
}

bool CardCreatorDialog::loadTemplate(const QString &path)
{
    try {
        // Loading comes before any widget is touched, so on failure the dialog still shows what it
        // showed before.
        m_creator.loadTemplate(path.toStdString());
    } catch (const std::exception &e) {
        tell(tr("Cannot open %1: %2").arg(path, QString::fromUtf8(e.what())), MessageKind::Warning);
        return false;
    }
    // The preview holds a plain pointer, so it is given the creator's document anew after each
    // load, and then turned to the front.
    m_preview->setDocument(&m_creator.preview());
    m_front->setChecked(true);
    m_preview->setPageIndex(0);
    const CardSetup &card = m_creator.card();
    // Selects the template's vendor without triggering the vendor signal, which would list the
    // papers with none selected. A vendor missing from the list leaves the selection as it is.
    m_filling = true;
    const int vendor = m_vendors->findText(fromStd(card.paperVendor));
    if (vendor >= 0)
        m_vendors->setCurrentIndex(vendor);
    // The flag does not nest: fillPapers sets and clears it itself, so it is called after this
    // guarded part and not within it.
    m_filling = false;
    fillPapers(m_vendors->currentText(), fromStd(card.paperModel));
    showStep();
    return true;
}

void CardCreatorDialog::fillVendors(const QString &select)
{
    m_filling = true;
    m_vendors->clear();
    if (auto papers = openUserPapers(m_folders))
        for (const std::string &v : papers->vendors())
            m_vendors->addItem(fromStd(v));
    // Falls back from the wanted vendor to "Standard" and then to the first entry, where -1
    // becomes 0. If the papers cannot be opened the list is simply empty.
    int index = m_vendors->findText(select);
    if (index < 0)
        index = m_vendors->findText(QStringLiteral("Standard"));
    m_vendors->setCurrentIndex(std::max(index, 0));
    m_filling = false;
}

void CardCreatorDialog::fillPapers(const QString &vendor, const QString &select)
{
    m_filling = true;
    m_papers->clear();
    if (auto papers = openUserPapers(m_folders))
        for (const PaperFormat &f : papers->formats(vendor.toStdString())) {
            // Constructing the item with the list as its parent also appends it, and the list then
            // owns it.
            auto *item = new QListWidgetItem(fromStd(f.name), m_papers);
            item->setToolTip(fromStd(f.description));
        }
    // Without an exact match no paper is selected. A match is selected under the flag, so it is
    // shown but not sent to choosePaper.
    const auto found = m_papers->findItems(select, Qt::MatchExactly);
    if (!found.isEmpty())
        m_papers->setCurrentItem(found.front());
    m_filling = false;
}

// Applies the paper to the creator and brings list, label and preview up to date. Each false
// return comes before the creator is changed, so an unknown paper leaves the card's size alone.
bool CardCreatorDialog::choosePaper(const QString &name)
{
    auto papers = openUserPapers(m_folders);
    if (!papers)
        return false;
    const std::vector<PaperLayout> layouts = papers->layouts(name.toStdString());
    // Written as "not greater than zero" so that a NaN size is refused along with zero and
    // negative ones.
    if (layouts.empty() || !(layouts.front().cardWidth > 0) || !(layouts.front().cardHeight > 0))
        return false;
    const PaperLayout &l = layouts.front();
    m_creator.setPaper(l.vendor, l.format, float(l.cardWidth), float(l.cardHeight));
    // Called from the list's signal, the item is normally current already and nothing happens.
    // Called with a name from elsewhere, the list has to follow; the match ignores case, and the
    // flag keeps the selection from calling back in here.
    const auto found = m_papers->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty() && m_papers->currentItem() != found.front()) {
        m_filling = true;
        m_papers->setCurrentItem(found.front());
        m_filling = false;
    }
    updateSizeLabel();
    m_preview->refresh();
    return true;
}

void CardCreatorDialog::updateSizeLabel()
{
    const CardSetup &card = m_creator.card();
    // Inch papers are shown in inches, as the editor does once the paper is applied.
    DisplayUnit unit = DisplayUnit::Millimetre;
    // A paper that is not found keeps millimetres; any unit other than "mm" is shown in inches.
    if (auto papers = openUserPapers(m_folders)) {
        const std::vector<PaperLayout> layouts = papers->layouts(card.paperModel);
        if (!layouts.empty() && layouts.front().units != "mm")
            unit = DisplayUnit::Inch;
    }
    const QChar sep = locale().decimalPoint().at(0);
    // Works on a copy, so the bleed is left out of the label while the creator's card keeps it.
    CardSetup shown = card;
    shown.bleed = 0;
    m_sizeLabel->setText(fromStd(shown.sizeLabel(unit, char(sep.toLatin1()), card.paperModel)));
    m_paperLabel->setText(fromStd(card.paperVendor + " / " + card.paperModel));
}

void CardCreatorDialog::showDataPage()
{
    // Hides everything first, then shows the linked edits alone, so that fields of an earlier
    // template do not linger.
    for (int i = 0; i < 14; ++i) {
        m_edits[i]->hide();
        m_labels[i]->hide();
    }
    const std::vector<std::string> linked = m_creator.linkedEdits();
    for (const std::string &name : linked) {
        const int number = std::stoi(name.substr(7));
        QLineEdit *e = m_edits[number - 1];
        // Text that is already right is not set again, because setText would move the cursor and
        // drop the undo history.
        if (e->text().toStdString() != m_creator.value(name))
            e->setText(fromStd(m_creator.value(name)));
        e->show();
        m_labels[number - 1]->show();
    }
    m_noData->setVisible(linked.empty());
    // Shows the card's typeface without storing it again; an empty name leaves the box on its last
    // font.
    m_filling = true;
    const std::string font = m_creator.fontName();
    if (!font.empty())
        m_fonts->setCurrentFont(QFont(fromStd(font)));
    m_filling = false;
}

void CardCreatorDialog::tell(const QString &text, MessageKind kind)
{
    // The information box has the single Yes button the step's message asks for.
    const auto buttons = kind == MessageKind::Information ? QMessageBox::Yes : QMessageBox::Ok;
    (void)showMessage(this, text, kind, buttons,
                      messageSetFromConstant(m_languages.constant("warning", QString()).toStdString()));
}

// Builds the card while the dialog is still open, so after a failure the user can go back and
// change something. On success the dialog closes first and ownership of the document then moves to
// onFinish; with no handler set, the card is destroyed on return.
void CardCreatorDialog::finish()
{
    if (!m_steps.finishEnabled())
        return;
    std::unique_ptr<Document> card;
    try {
        card = m_creator.buildCard();
    } catch (const std::exception &e) {
        tell(tr("The card cannot be made: %1").arg(QString::fromUtf8(e.what())), MessageKind::Warning);
        return;
    }
    accept();
    if (onFinish)
        onFinish(std::move(card), m_creator.card());
}

} // namespace vellora

/*
 * Builds the property panel's section for code shapes and keeps it in step with the selection.
 * Each edit goes through apply, which is handed a call to applyNumber or applyText on the selected
 * shapes; the closure added to m_fills carries the state back from the first selected code into
 * the controls. In a contact mode the text comes from fillCodeFromRecord instead of the user. The
 * flags m_filling and m_codeTyping keep refills and typing from overwriting each other.
 */
#include "model/document.h"
#include "print/code_content.h"
#include "print/linked_fields.h"
#include "shapes/code/code_shape.h"
#include "shell/panels/color_panel.h"
#include "shell/panels/number_box.h"
#include "shell/panels/panel_layout.h"
#include "shell/panels/property_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

#include <algorithm>

namespace vellora {

namespace {

// The cast is unchecked, so serves::code must accept nothing but CodeShape objects. A null result
// passes through, and the caller has to test for it.
CodeShape *firstCode(const std::vector<Shape *> &shapes)
{
    return static_cast<CodeShape *>(firstServed(shapes, serves::code));
}

bool isRecordMode(CodeContentMode mode) { return mode != CodeContentMode::FreeText; }

// The error level the encoder uses: 0 stands for the symbology's default.
int effectiveLevel(const CodeShape &code)
{
    const SymbologyInfo &info = symbologyInfo(code.symbology());
    if (info.errorLevels == 0)
        return 0;
    // With four levels, a stored 7 gives 4, while 0 or a negative number gives the symbology's
    // default.
    return code.errorLevel() <= 0 ? info.defaultErrorLevel : std::clamp(code.errorLevel(), 1, info.errorLevels);
}

// The code as it is printed, its quiet zone included: drawn with whole pixels per module
// at twice the preview's size, then scaled down smoothly so a dense code still fills it.
QPixmap previewPixmap(CodeShape &code, int side)
{
    const CodeModules &m = code.modules();
    // Without modules a clear picture of the full size is returned, so it replaces whatever the
    // preview showed before.
    if (m.isEmpty()) {
        QPixmap empty(side, side);
        empty.fill(Qt::transparent);
        return empty;
    }
    const bool linear = symbologyInfo(code.symbology()).linear;
    const int q = code.effectiveQuietZone();
    const int across = m.columns + 2 * q;
    // A linear code has one row of modules, so its height is made up: a third of the width plus
    // the quiet zone above and below. With 95 columns and a zone of 10, across is 115 and down is
    // 38 + 20 = 58.
    const int down = linear ? across / 3 + 2 * q : m.rows + 2 * q;
    // Rounds up, so the longer side reaches at least twice the preview's size. For side 152 and 29
    // modules across, (304 + 28) / 29 gives 11 pixels per module and a picture 319 pixels wide.
    // The lower bound of 1 keeps very dense codes from vanishing.
    const int unit = std::max(1, (2 * side + std::max(across, down) - 1) / std::max(across, down));
    const int width = unit * across, height = unit * down;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const auto qt = [](Color c) { return QColor(int(redOf(c)), int(greenOf(c)), int(blueOf(c))); };
    // A transparent ground is shown on white: the paper a reader sees it on.
    p.fillRect(0, 0, width, height, code.transparentBack() ? QColor(Qt::white) : qt(code.backColor()));
    const QColor ink = qt(code.foreColor());
    // For a linear code only row 0 is read, and each dark module becomes a bar running the full
    // height between the two quiet zones.
    for (int row = 0; row < (linear ? 1 : m.rows); ++row)
        for (int column = 0; column < m.columns; ++column)
            if (m.at(column, row))
                p.fillRect((q + column) * unit, (q + row) * unit, unit, linear ? height - 2 * q * unit : unit, ink);
    p.end();
    return QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

QString PropertyPanel::codeErrorText(const std::string &error) const
{
    // The encoder's reasons, in the interface language.
    static const char *const known[] = {
        QT_TR_NOOP("The text is too long for this code."),
        QT_TR_NOOP("There is nothing to encode."),
        QT_TR_NOOP("An EAN-13 code holds 12 or 13 digits."),
        QT_TR_NOOP("Code 128 holds only Latin letters, digits and signs."),
        QT_TR_NOOP("The code could not be made."),
    };
    // The reasons are matched by their exact English wording, so a reworded encoder message no
    // longer matches and is shown untranslated until this table follows. QT_TR_NOOP only marks the
    // texts for translation; tr looks them up here.
    for (const char *k : known)
        if (error == k)
            return tr(k);
    return QString::fromStdString(error);
}

void PropertyPanel::buildCode()
{
    auto *symbology = new QComboBox(this);
    decorate(symbology, "cbSymbology", tr("Kind of code: QR code, Data Matrix, Aztec, Code 128 or EAN-13"));
    // The items stand in the order of the Symbology values, so the index can be stored as the
    // symbology and the refill can select by it.
    for (int i = 0; i < kSymbologyCount; ++i) {
        const std::string_view name = symbologyInfo(Symbology(i)).name;
        symbology->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    row(m_body, label(tr("Code:"), symbology), symbology);
    // The activated signal comes from the user's choice only, not from setCurrentIndex, so a
    // refill does not write the value back. The other combo boxes here rely on the same.
    connect(symbology, &QComboBox::activated, this,
            [this](int index) { apply([&] { applyNumber(doc(), m_shapes, serves::code, "Symbology", index); }); });

    auto *mode = new QComboBox(this);
    decorate(mode, "cbContentMode",
             tr("What the code holds: your own text or the contact's card, web address, "
                "e-mail address or telephone number"));
    // The order has to match CodeContentMode: the index is stored as the mode, and the refill
    // casts the mode back to an index.
    mode->addItems({tr("Free text"), tr("vCard of the contact"), tr("MECARD of the contact"), tr("Web address"),
                    tr("E-mail address"), tr("Telephone number")});
    row(m_body, label(tr("Content:"), mode), mode);
    connect(mode, &QComboBox::activated, this, [this](int index) {
        apply([&] {
            // The mode goes first because fillCodeFromRecord reads it from each shape to decide
            // what to build.
            applyNumber(doc(), m_shapes, serves::code, "ContentMode", index);
            fillCodeFromRecord();
        });
    });

    m_codeText = new QPlainTextEdit(this);
    decorate(m_codeText, "edCodeText", tr("The text the code holds; in a contact mode it is built from the record"));
    m_codeText->setFixedHeight(84);
    // Tab moves on to the next control instead of putting a tab character into the code.
    m_codeText->setTabChangesFocus(true);
    m_body->addWidget(m_codeText);
    connect(m_codeText, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when the refill sets the text. Without this test the refill, or
        // text built from a record, would be written back as if the user had typed it.
        if (m_filling || m_codeText->isReadOnly())
            return;
        // The refills this change sets off leave the box as typed, refused or not.
        m_codeTyping = true;
        apply([&] { applyText(doc(), m_shapes, serves::code, "CodeText", m_codeText->toPlainText().toStdString()); });
        m_codeTyping = false;
    });

    auto *level = new QComboBox(this);
    decorate(level, "cbErrorLevel", tr("Error correction: a higher level reads through more damage but holds less"));
    auto *levelLabel = label(tr("Error correction:"), level);
    row(m_body, levelLabel, level);
    // The stored levels start at 1 because 0 stands for the default: the first entry, index 0, is
    // stored as 1.
    connect(level, &QComboBox::activated, this,
            [this](int index) { apply([&] { applyNumber(doc(), m_shapes, serves::code, "ErrorLevel", index + 1); }); });

    // The margin is held to 0 to 40 modules, so 55 becomes 40.
    auto *quiet = numberBox("edQuietZone", tr("Light margin around the code in modules (0: the least a reader needs)"),
                            serves::code, "QuietZone", 0, 1, false, nullptr,
                            [](double v) { return std::optional<double>(std::clamp(v, 0.0, 40.0)); });
    row(m_body, label(tr("Quiet zone:"), quiet), quiet);

    m_body->addWidget(label(tr("Dark colour")));
    m_body->addWidget(colorPanel("cpCodeFore", tr("Colour of the dark modules"), serves::code, "ForeColor"));
    m_body->addWidget(label(tr("Light colour")));
    m_body->addWidget(colorPanel("cpCodeBack", tr("Colour of the light ground"), serves::code, "BackColor"));
    m_body->addWidget(checkBox("chbTransparentBack", tr("Transparent ground"),
                               tr("Leave the light ground unpainted so the card shows through"), serves::code,
                               "TransparentBack"));

    auto *preview = new QLabel(this);
    decorate(preview, "lbCodePreview", tr("Preview of the code"));
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    m_body->addWidget(preview, 0, Qt::AlignHCenter);

    m_codeCapacity = label(QString());
    decorate(m_codeCapacity, "lbCodeCapacity", tr("How much more the code can hold at this level"));
    m_codeCapacity->setWordWrap(true);
    m_codeCapacity->setProperty("vellora_dynamic", true);
    m_body->addWidget(m_codeCapacity);

    m_codeMessage = label(QString());
    decorate(m_codeMessage, "lbCodeMessage", tr("Problems that keep the code from being read"));
    m_codeMessage->setWordWrap(true);
    m_codeMessage->setProperty("vellora_dynamic", true);
    m_codeMessage->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_body->addWidget(m_codeMessage);

    // With several codes selected the controls show the first one, though edits are handed the
    // whole selection. The closure holds plain pointers to the widgets and must not run once they
    // are deleted.
    m_fills.push_back([this, symbology, mode, level, levelLabel, preview] {
        CodeShape *code = firstCode(m_shapes);
        if (!code)
            return;
        symbology->setCurrentIndex(int(code->symbology()));
        mode->setCurrentIndex(int(code->contentMode()));

        // In a contact mode the box is read-only and follows the code even while it has the focus;
        // in free text a focused box is left alone. Equal text is not set again, since
        // setPlainText resets the cursor and the undo history.
        const bool record = isRecordMode(code->contentMode());
        m_codeText->setReadOnly(record);
        // The box keeps lines, not CRLF pairs: a vCard shows as plain lines.
        const QString text =
            QString::fromStdString(code->content()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // What the user is typing stays in the box while the code refuses it.
        if (!((m_codeTyping || m_codeText->hasFocus()) && !record) && m_codeText->toPlainText() != text)
            m_codeText->setPlainText(text);

        const SymbologyInfo &info = symbologyInfo(code->symbology());
        // The captions depend on the symbology, so the list is made anew on each refill; without
        // levels it stays empty and is hidden with its label.
        level->clear();
        if (code->symbology() == Symbology::QrCode)
            level->addItems({tr("L (7 %)"), tr("M (15 %)"), tr("Q (25 %)"), tr("H (30 %)")});
        else if (info.errorLevels > 0)
            level->addItems({tr("10 %"), tr("23 %"), tr("36 %"), tr("50 %")});
        level->setVisible(info.errorLevels > 0);
        levelLabel->setVisible(info.errorLevels > 0);
        const int effective = effectiveLevel(*code);
        // Turns the level back into an index, the reverse of the + 1 above: level 2 selects index
        // 1. The min keeps a level beyond the list on its last entry.
        if (effective > 0)
            level->setCurrentIndex(std::min(effective, level->count()) - 1);

        // Leaves room for the label's frame: 160 - 8 gives a picture side of 152 pixels.
        preview->setPixmap(previewPixmap(*code, preview->width() - 8));

        // Asked with the effective level, so a stored 0 is counted at the default level actually
        // used. A negative answer marks a code of fixed length.
        const int left = remainingCapacity(code->symbology(), code->content(), effective);
        if (left < 0)
            m_codeCapacity->setText(tr("This code has a fixed length."));
        else
            m_codeCapacity->setText(tr("Room for %1 more characters at this level.").arg(left));

        // The checks are independent, so several problems can show at once, one to a line.
        QStringList problems;
        if (!code->lastError().empty())
            problems << tr("%1 The code keeps the last valid code.").arg(codeErrorText(code->lastError()));
        // The module size is judged only when there are modules to print.
        if (code->modules().isEmpty() == false && code->isTooSmallToScan())
            problems << tr("Modules of %1 mm are under 0.25 mm: too small to scan. Make the code larger or hold less.")
                            .arg(QString::number(code->moduleSizeMm(), 'f', 2));
        if (!code->hasEnoughContrast())
            problems << tr("Too little contrast between the dark and the light colour: readers may fail.");
        m_codeMessage->setText(problems.join(QLatin1Char('\n')));
        m_codeMessage->setVisible(!problems.isEmpty());
    });
}

void PropertyPanel::fillCodeFromRecord()
{
    // A contact mode shows its content at once when a record is connected; otherwise the
    // contact panel fills it on connecting.
    if (!fieldText)
        return;
    // Translates a field name into the name of its edit and asks fieldText for the value. An
    // unknown field, or one without a value, gives nullopt.
    const print::FieldLookup lookup = [this](std::string_view field) -> std::optional<std::string> {
        for (const print::ContactField &f : print::contactFields())
            if (f.field == field) {
                const std::optional<QString> value =
                    fieldText(QString::fromLatin1(f.editName.data(), qsizetype(f.editName.size())));
                if (value)
                    return value->toStdString();
            }
        return std::nullopt;
    };
    // Each shape is handled by itself, as the selected codes may be in different modes; those in
    // free text keep what they hold.
    for (Shape *s : m_shapes) {
        if (!serves::code(*s))
            continue;
        auto &code = static_cast<CodeShape &>(*s);
        if (!isRecordMode(code.contentMode()))
            continue;
        // An empty result is not applied, so the code keeps its earlier text when the record
        // yields nothing for this mode.
        const std::string built = print::buildCodeContent(code.contentMode(), lookup);
        if (!built.empty())
            applyText(doc(), {s}, serves::code, "CodeText", built);
    }
}

} // namespace vellora

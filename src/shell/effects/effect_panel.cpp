/*
 * Shows the effects of the selected shape and turns clicks into edits on the document. show()
 * picks the shapes to work on, fill() copies their state into the widgets, and showInlay() puts
 * the parameters of the chosen effect below the list. Edits end in changed(), which tells the
 * owner and then fills again, so the widgets follow the model and not the other way round.
 * m_filling is raised while fill() writes to the widgets, and the handlers return early on it. The
 * widgets exist only after ensureBuilt(), and the shape pointers are the ones taken by the last
 * show().
 */
#include "shell/effects/effect_panel.h"

#include "edit/effect_list.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/shape.h"
#include "shell/effects/effect_inlay.h"
#include "shell/message_box.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vellora {

EffectPanel::EffectPanel(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("tsEffect")); }

// Builds the widgets on first need and fills them from whatever show() stored before. It is const,
// so the building goes through a const_cast.
void EffectPanel::ensureBuilt() const
{
    if (m_built)
        return;
    auto *self = const_cast<EffectPanel *>(this);
    // Set before the build, so that a nested call returns at once instead of building a second set
    // of widgets.
    self->m_built = true;
    // A hook gets the build as a callable and has to run it before returning, because fill() uses
    // the created widgets right afterwards.
    if (buildHook)
        buildHook([self] { self->build(); });
    else
        self->build();
    self->fill();
}

void EffectPanel::showEvent(QShowEvent *event)
{
    ensureBuilt();
    QWidget::showEvent(event);
}

void EffectPanel::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblEffects"));
    m_title->setProperty("vellora_dynamic", true);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    auto decorate = [](QWidget *w, const char *name, const QString &tip) {
        w->setObjectName(QString::fromLatin1(name));
        w->setToolTip(tip);
        w->setAccessibleName(tip);
    };
    auto *switches = new QHBoxLayout;
    m_mirrored = new QCheckBox(tr("Mirrored"), this);
    decorate(m_mirrored, "chbMirrored", tr("Mirror the selected shapes left to right"));
    m_flipped = new QCheckBox(tr("Flipped"), this);
    decorate(m_flipped, "chbFlipped", tr("Flip the selected shapes upside down"));
    switches->addWidget(m_mirrored);
    switches->addWidget(m_flipped);
    switches->addStretch(1);
    layout->addLayout(switches);
    // toggled also fires when fill() sets the box from code; setSwitch() drops those calls through
    // m_filling.
    connect(m_mirrored, &QCheckBox::toggled, this, [this](bool on) { setSwitch(true, on); });
    connect(m_flipped, &QCheckBox::toggled, this, [this](bool on) { setSwitch(false, on); });

    m_listArea = new QWidget(this);
    auto *lists = new QVBoxLayout(m_listArea);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->addWidget(new QLabel(tr("Available Effects:"), m_listArea));
    m_available = new QListWidget(m_listArea);
    decorate(m_available, "lbAvailable", tr("Effects that can be added to the shape"));
    for (const AvailableEffect &a : availableEffects())
        m_available->addItem(tr(a.caption));
    // Room for nine rows, the frame and 6 spare pixels: a row hint of 18 and a frame of 1 give 18
    // * 9 + 2 + 6 = 170. It must come after the items are added, since the hint is measured on row
    // 0.
    m_available->setMinimumHeight(m_available->sizeHintForRow(0) * 9 + 2 * m_available->frameWidth() + 6);
    m_available->setMaximumHeight(m_available->minimumHeight());
    lists->addWidget(m_available);
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { addChosen(); });

    auto *buttons = new QHBoxLayout;
    auto makeButton = [&](QPushButton *&b, const QString &text, const char *name, const QString &tip) {
        b = new QPushButton(text, m_listArea);
        decorate(b, name, tip);
        buttons->addWidget(b);
    };
    makeButton(m_add, tr("Add"), "sbAdd", tr("Add the chosen effect to the shape"));
    makeButton(m_remove, tr("Remove"), "sbRemove", tr("Remove the chosen effect from the shape"));
    makeButton(m_up, tr("Up"), "sbUp", tr("Apply the chosen effect earlier"));
    makeButton(m_down, tr("Down"), "sbDown", tr("Apply the chosen effect later"));
    lists->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, [this] { addChosen(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeChosen(); });
    connect(m_up, &QPushButton::clicked, this, [this] { moveChosen(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveChosen(1); });

    lists->addWidget(new QLabel(tr("Installed Effects:"), m_listArea));
    m_installed = new QListWidget(m_listArea);
    decorate(m_installed, "lbInstalled", tr("The effects of the shape, in the order they are applied"));
    m_installed->setMinimumHeight(90);
    m_installed->setMaximumHeight(140);
    lists->addWidget(m_installed);
    // The row is -1 when no row is current, which is also how m_position says that nothing is
    // chosen. Without the guard, rows removed or reselected by fill() would overwrite the position
    // it is about to restore.
    connect(m_installed, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling)
            return;
        m_position = row;
        showInlay();
    });
    // itemChanged reports text as well as check marks, so the guard keeps fill() from writing its
    // own updates back to the shape. The row of an item equals the index of its effect.
    connect(m_installed, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_filling || !m_shape)
            return;
        setListedEffectEnabled(*m_shape, m_installed->row(item), item->checkState() == Qt::Checked);
        changed();
    });

    auto *styles = new QHBoxLayout;
    m_load = new QPushButton(tr("Load styles"), m_listArea);
    decorate(m_load, "sbLoadStyles", tr("Replace the effects by a stored effect style"));
    m_save = new QPushButton(tr("Save style..."), m_listArea);
    decorate(m_save, "sbSaveStyle", tr("Store the shape's effects as an effect style"));
    styles->addWidget(m_load);
    styles->addWidget(m_save);
    lists->addLayout(styles);
    connect(m_load, &QPushButton::clicked, this, [this] { loadStyle(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveStyle(); });
    layout->addWidget(m_listArea);

    m_inlayArea = new QWidget(this);
    m_inlayArea->setObjectName(QStringLiteral("pnlInlay"));
    auto *inlayLayout = new QVBoxLayout(m_inlayArea);
    inlayLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_inlayArea);
    layout->addStretch(1);
}

void EffectPanel::show(Document *document)
{
    m_doc = document;
    Shape *focus = document ? document->focusShape() : nullptr;
    // A focus shape that is not selected counts as no focus, which leaves the whole panel empty.
    if (focus && !focus->isSelected())
        focus = nullptr;
    m_shapes.clear();
    if (focus) {
        // The focus shape goes first because fill() reads both switches from the front of the
        // list; the loop then skips it to avoid a duplicate.
        m_shapes.push_back(focus);
        for (int n = 0; n < document->selectionCount(); ++n)
            if (Shape *s = document->selected(n); s && s != focus)
                m_shapes.push_back(s);
    }
    // Null when there is no focus or when the shape cannot carry effects. In the second case the
    // switches still work and only the effect lists are hidden.
    m_shape = dynamic_cast<EffectShape *>(focus);
    if (m_built)
        fill();
}

void EffectPanel::fill()
{
    m_filling = true;
    const bool any = !m_shapes.empty();
    m_mirrored->setEnabled(any);
    m_flipped->setEnabled(any);
    m_mirrored->setChecked(any && m_shapes.front()->isMirrored());
    m_flipped->setChecked(any && m_shapes.front()->isFlipped());
    if (!any)
        m_title->setText(tr("Select a shape on the card to see its effects here."));
    else if (m_shape)
        m_title->setText(QStringLiteral(" "));
    else if (m_shapes.size() > 1)
        m_title->setText(tr("Shape Effects (%1 items)").arg(m_shapes.size()));
    else
        m_title->setText(tr("Shape Effects"));
    m_title->setVisible(!m_shape);
    m_listArea->setVisible(m_shape != nullptr);

    const int count = m_shape ? listedEffectCount(*m_shape) : 0;
    // Rows are reused and only the surplus is dropped from the end: with 5 rows and 3 effects,
    // rows 4 and 3 go. takeItem() hands over ownership, hence the delete. Ticking a row leads back
    // here from its own signal, so rebuilding the list would delete the item still being reported.
    while (m_installed->count() > count)
        delete m_installed->takeItem(m_installed->count() - 1);
    for (int i = 0; i < count; ++i) {
        QListWidgetItem *item = m_installed->item(i);
        if (!item) {
            item = new QListWidgetItem(m_installed);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        }
        const Effect &e = *m_shape->effect(i);
        item->setText(tr(effectCaption(e).c_str()));
        item->setCheckState(e.isEnabled() ? Qt::Checked : Qt::Unchecked);
    }
    // The chosen effect stays chosen while its place is still in the list.
    if (m_position >= count)
        m_position = -1;
    // -1 clears the current row. The row handler is still muted here, so showInlay() is called
    // explicitly below.
    m_installed->setCurrentRow(m_position);
    m_filling = false;
    showInlay();
}

void EffectPanel::showInlay()
{
    Effect *effect = m_shape && m_position >= 0 && m_position < listedEffectCount(*m_shape)
                         ? m_shape->effect(m_position)
                         : nullptr;
    const EffectInlay::Kind kind = EffectInlay::kindFor(effect);
    // An inlay is built for one kind, so another kind needs a new one; the same kind is just
    // pointed at the new effect.
    if (m_inlay && m_inlay->kind() != kind) {
        m_inlay->hide();
        // Deletion is deferred because this call can come from the inlay's own onChanged. Hiding
        // it first keeps it from showing beside its successor until then.
        m_inlay->deleteLater();
        m_inlay = nullptr;
    }
    if (!m_inlay) {
        m_inlay = new EffectInlay(kind, m_inlayArea);
        m_inlay->onChanged = [this] { changed(); };
        m_inlay->constantText = [this](const char *name, const QString &fallback) { return constant(name, fallback); };
        // The hook is looked up when called, so one set after the inlay was made still counts.
        // Without a hook the answer is an empty string.
        m_inlay->chooseTexture = [this] { return chooseTexture ? chooseTexture() : QString(); };
        m_inlay->choosePicture = [this] { return choosePicture ? choosePicture() : QString(); };
        m_inlayArea->layout()->addWidget(m_inlay);
    }
    m_inlay->setEffect(effect);
    m_inlay->setVisible(m_shape != nullptr);
}

void EffectPanel::changed()
{
    if (onChanged)
        onChanged();
    fill();
}

void EffectPanel::setSwitch(bool mirrored, bool value)
{
    if (m_filling || !m_doc || m_shapes.empty())
        return;
    {
        // Both guards end with the inner block, before changed() notifies the owner.
        Document::UndoGuard step(*m_doc);
        Document::UpdateGuard update(*m_doc);
        // Shapes receive the same value rather than being toggled one by one, so a mixed selection
        // becomes uniform.
        for (Shape *s : m_shapes)
            mirrored ? s->setMirrored(value) : s->setFlipped(value);
    }
    changed();
}

void EffectPanel::addChosen()
{
    ensureBuilt();
    if (!m_shape)
        return;
    const int row = m_available->currentRow();
    // The row indexes availableEffects() directly, because build() added the captions in that
    // order. It is -1 when no row is current.
    if (row < 0 || row >= int(availableEffects().size())) {
        const QString text = constant("efects", tr("Choose an effect in the list of available effects first."));
        if (inform)
            inform(text);
        else
            showMessage(this, text, MessageKind::Information, QMessageBox::Yes,
                        messageSetFromConstant(constant("warning", QStringLiteral("1")).toStdString()));
        return;
    }
    // A new effect becomes the chosen one, so its parameters appear at once. On null the earlier
    // choice stays.
    if (Effect *added = addListedEffect(*m_shape, availableEffects()[std::size_t(row)].className))
        m_position = m_shape->indexOfEffect(added);
    changed();
}

void EffectPanel::removeChosen()
{
    ensureBuilt();
    if (!m_shape || m_position < 0)
        return;
    // m_position is left alone: removing place 0 of 3 chooses the effect that moves up into it,
    // while removing place 2 leaves a count of 2 and fill() resets the choice to -1.
    deleteListedEffect(*m_shape, m_position);
    changed();
}

void EffectPanel::moveChosen(int delta)
{
    ensureBuilt();
    if (!m_shape || m_position < 0)
        return;
    // A negative result means nothing moved, so no change is reported. Otherwise the choice
    // follows the effect to its new place: if Up on place 2 returns 1, row 1 becomes current.
    const int moved = moveListedEffect(*m_shape, m_position, delta);
    if (moved < 0)
        return;
    m_position = moved;
    changed();
}

void EffectPanel::loadStyle()
{
    ensureBuilt();
    if (!m_shape || !chooseStyle)
        return;
    const QString file = chooseStyle();
    if (file.isEmpty())
        return;
    try {
        // A false result ends quietly and an exception shows a warning; both skip the repaint
        // request and the change report below.
        if (!loadEffectStyle(*m_shape, file.toStdString()))
            return;
    } catch (const std::exception &e) {
        QMessageBox::warning(this, tr("Load styles"), tr("The style cannot be read: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    m_shape->invalidate();
    changed();
}

void EffectPanel::saveStyle()
{
    ensureBuilt();
    if (!m_shape || !chooseStyleTarget)
        return;
    QString file = chooseStyleTarget();
    if (file.isEmpty())
        return;
    // Only a name without a suffix is extended: "soft" becomes "soft.vls", while "soft.v2" stays
    // as it is because "v2" counts as its suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".vls");
    try {
        saveEffectStyle(*m_shape, file.toStdString());
    } catch (const std::exception &e) {
        QMessageBox::warning(this, tr("Save style..."), QString::fromUtf8(e.what()));
    }
}

} // namespace vellora

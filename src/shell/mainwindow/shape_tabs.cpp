/*
 * Lists the focused shape's effects with a check box each and writes a changed box back to the
 * effect. show() fills the list from a document and keeps its pointer for later clicks, so it must
 * be called again when the document is replaced or its focus or effects change.
 */
#include "shell/mainwindow/shape_tabs.h"

#include "model/document.h"
#include "model/effect.h"
#include "model/effect_shape.h"
#include "model/shape.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vellora {

EffectTab::EffectTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsEffect"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblEffects"));
    m_title->setProperty("vellora_dynamic", true);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstEffects"));
    m_list->setToolTip(tr("The effects of the shape, in the order they are applied"));
    m_list->setAccessibleName(tr("Effects"));
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // itemChanged also fires while show() sets up the items, which must not switch effects.
        if (m_filling || !m_doc)
            return;
        auto *shape = dynamic_cast<EffectShape *>(m_doc->focusShape());
        // Rows stand in effect order, so the row is the effect's index; it is checked against the
        // shape focused now, which may have fewer effects than were listed.
        const int index = m_list->row(item);
        if (!shape || index < 0 || index >= shape->effectCount())
            return;
        m_doc->beginUndo();
        shape->effect(index)->setEnabled(item->checkState() == Qt::Checked);
        m_doc->endUndo();
        if (onChanged)
            onChanged();
    });
    // Starts with no document, which puts the hint in the title.
    show(nullptr);
}

void EffectTab::show(Document *document)
{
    m_doc = document;
    m_filling = true;
    m_list->clear();
    auto *shape = document ? dynamic_cast<EffectShape *>(document->focusShape()) : nullptr;
    if (!shape)
        m_title->setText(tr("Select a shape on the card to see its effects here."));
    else if (shape->effectCount() == 0)
        m_title->setText(tr("This shape has no effects."));
    else
        m_title->setText(tr("Effects of the shape:"));
    for (int i = 0; shape && i < shape->effectCount(); ++i) {
        auto *item = new QListWidgetItem(QString::fromStdString(shape->effect(i)->displayName()), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(shape->effect(i)->isEnabled() ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

} // namespace vellora

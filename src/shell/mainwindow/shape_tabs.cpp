#include "shell/mainwindow/shape_tabs.h"

#include "model/document.h"
#include "model/effect.h"
#include "model/effect_shape.h"
#include "model/shape.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vellora {

ShapeTab::ShapeTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsShape"));
    auto *form = new QFormLayout(this);
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("lblShapeKind"));
    m_kind->setProperty("vellora_dynamic", true);
    m_kind->setWordWrap(true);
    form->addRow(m_kind);
    const auto box = [this, form](const char *name, const QString &label, const QString &tip) {
        auto *b = new QDoubleSpinBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setKeyboardTracking(false);
        b->setRange(-10000, 10000);
        form->addRow(label, b);
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { apply(); });
        return b;
    };
    m_left = box("edtLeft", tr("Left :"), tr("Distance of the shape from the left edge of the card"));
    m_top = box("edtTop", tr("Top :"), tr("Distance of the shape from the top edge of the card"));
    m_width = box("edtWidth", tr("Width :"), tr("Width of the shape"));
    m_height = box("edtHeight", tr("Height :"), tr("Height of the shape"));
    m_angle = box("edtAngle", tr("Angle :"), tr("Angle of the shape in degrees"));
    m_angle->setRange(-360, 360);
    m_angle->setDecimals(1);
    show(nullptr, m_unit);
}

void ShapeTab::show(Document *document, DisplayUnit unit)
{
    m_doc = document;
    m_unit = unit;
    m_shape = document ? document->focusShape() : nullptr;
    m_filling = true;
    const UnitInfo &u = unitInfo(unit);
    for (QDoubleSpinBox *b : {m_left, m_top, m_width, m_height}) {
        b->setDecimals(u.decimals);
        b->setSingleStep(u.panelStep);
        b->setEnabled(m_shape != nullptr);
    }
    m_angle->setEnabled(m_shape && m_shape->allowRotate());
    if (!m_shape) {
        m_kind->setText(tr("Select a shape on the card to see its place and size here."));
        for (QDoubleSpinBox *b : {m_left, m_top, m_width, m_height, m_angle})
            b->setValue(0);
    } else {
        QString kind = QString::fromStdString(m_shape->displayName());
        if (!m_shape->name().empty())
            kind += QStringLiteral(" \u201C%1\u201D").arg(QString::fromStdString(m_shape->name()));
        m_kind->setText(kind);
        m_left->setValue(m_shape->docLeft() / u.factor);
        m_top->setValue(m_shape->docTop() / u.factor);
        m_width->setValue(m_shape->docWidth() / u.factor);
        m_height->setValue(m_shape->docHeight() / u.factor);
        m_angle->setValue(m_shape->docAngle());
        for (QDoubleSpinBox *b : {m_left, m_top})
            b->setEnabled(m_shape->allowMove());
        for (QDoubleSpinBox *b : {m_width, m_height})
            b->setEnabled(m_shape->allowResize());
    }
    m_filling = false;
}

void ShapeTab::apply()
{
    if (m_filling || !m_shape || !m_doc || m_doc->focusShape() != m_shape)
        return;
    const float f = unitInfo(m_unit).factor;
    const float w = float(m_width->value()) * f, h = float(m_height->value()) * f;
    if (w <= 0 || h <= 0)
        return;
    m_doc->beginUndo();
    m_shape->setDocBounds(float(m_left->value()) * f, float(m_top->value()) * f, w, h, float(m_angle->value()));
    m_doc->endUndo();
    if (onChanged)
        onChanged();
}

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
        if (m_filling || !m_doc)
            return;
        auto *shape = dynamic_cast<EffectShape *>(m_doc->focusShape());
        const int index = m_list->row(item);
        if (!shape || index < 0 || index >= shape->effectCount())
            return;
        m_doc->beginUndo();
        shape->effect(index)->setEnabled(item->checkState() == Qt::Checked);
        m_doc->endUndo();
        if (onChanged)
            onChanged();
    });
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

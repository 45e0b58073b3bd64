#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <vector>

namespace vellora {

class Shape;
using ShapeFilter = bool (*)(const Shape &);

// The first listed shape a control serves, or null.
inline Shape *firstServed(const std::vector<Shape *> &shapes, ShapeFilter filter)
{
    for (Shape *s : shapes)
        if (s && filter(*s))
            return s;
    return nullptr;
}

// Puts a label and its controls on one row.
inline QHBoxLayout *row(QBoxLayout *into, QWidget *a, QWidget *b = nullptr, QWidget *c = nullptr)
{
    auto *r = new QHBoxLayout;
    r->setSpacing(4);
    for (QWidget *w : {a, b, c})
        if (w)
            r->addWidget(w);
    into->addLayout(r);
    return r;
}

} // namespace vellora

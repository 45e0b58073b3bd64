#pragma once

#include "gfx/bitmap32.h"
#include "shapes/picture/crop_geometry.h"

#include <QDialog>
#include <QImage>
#include <QRectF>

class QCheckBox;

namespace vellora {

class MaskEffect;

// The picture scaled to fit, dimmed outside the crop rectangle, with the rectangle's eight
// handles. Dragging inside moves the rectangle, a handle resizes it; the rectangle stays
// inside the picture, and with the aspect locked it keeps its proportions.
class CropView final : public QWidget {
    Q_OBJECT
public:
    // With a mask effect, the area inside the rectangle previews the mask's transparency.
    CropView(const Bitmap32 &picture, const CropRect &crop, MaskEffect *mask = nullptr, QWidget *parent = nullptr);

    // In picture pixels, rounded, inside the picture.
    CropRect cropRect() const;
    void setAspectLocked(bool locked, double aspect);
    // Moves or resizes from picture point `from` to `to`: handle -1 moves, 0..7 are the
    // corners and edges clockwise from the top left.
    void dragHandle(int handle, QPointF from, QPointF to);
    // The handle under a widget point (-1 inside the rectangle, -2 outside).
    int handleAt(QPointF at) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF toWidget(const QRectF &picture) const;
    // The picture inside the rectangle at `size` widget pixels with the mask's alpha.
    QImage maskedInside(const QRect &area);
    QPointF toPicture(QPointF widget) const;
    void keepInside();

    QImage m_image;
    MaskEffect *m_mask = nullptr;
    QRectF m_rect; // in picture pixels
    double m_scale = 1;
    QPointF m_origin;
    bool m_locked = false;
    double m_aspect = 1;
    int m_drag = -2;
    QPointF m_last;
};

// "Select Crop Area": the crop view over the full picture, an aspect lock and OK.
class CropDialog final : public QDialog {
    Q_OBJECT
public:
    // `aspect` is the frame's width over its height, kept while the lock is on.
    CropDialog(const Bitmap32 &picture, const CropRect &crop, double aspect, bool locked, MaskEffect *mask = nullptr,
               QWidget *parent = nullptr);
    CropRect cropRect() const { return m_view->cropRect(); }
    CropView *view() const { return m_view; }

private:
    CropView *m_view = nullptr;
    QCheckBox *m_lock = nullptr;
};

} // namespace vellora

#pragma once

#include "shapes/polygon_shape.h"

namespace vellora {

// Strokes drawn with the mouse while the shape is in the document's edit state, kept as
// stored contours and drawn as open outlines. A point closer than half a millimetre to the
// last one is not recorded, so a slow hand does not pile up points.
class FreehandShape final : public PolygonShape {
public:
    FreehandShape();

    std::string_view className() const override { return "TdtpFreehandShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    bool autoRestart() const { return m_autoRestart; }
    void setAutoRestart(bool value) { m_autoRestart = value; }
    bool isDrawing() const { return m_drawing; }
    // Starts a stroke, reusing the last contour when it holds fewer than two points.
    void startContour();

    // ---- Edit session --------------------------------------------------------------------
    void beginEdit() override;
    void endEdit(bool accept) override;
    void editKeyDown(int &key, std::uint32_t shift) override;
    void editMouseDown(int button, std::uint32_t shift, WindowPoint screenPoint) override;
    void editMouseMove(std::uint32_t shift, WindowPoint screenPoint) override;
    void editMouseUp(int button, std::uint32_t shift, WindowPoint screenPoint) override;
    void paintSelection(Bitmap32 &canvas) override;

    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    // Squared distance (mm²) a new point must exceed from the last one.
    static constexpr float kMinStepSquared = 0.25f;

private:
    DocPoint toLocal(WindowPoint screenPoint) const;
    void recordPoint(DocPoint p);
    void leave(bool accept);

    bool m_autoRestart = true;
    bool m_drawing = false;
    DocPoint m_last;
};

} // namespace vellora

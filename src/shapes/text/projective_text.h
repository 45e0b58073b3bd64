#pragma once

#include "shapes/text/polygon_text.h"

#include <array>

namespace vellora {

// Text mapped into a free quadrilateral. Its four corners (local mm: top-left, top-right,
// bottom-left, bottom-right) are handles the user drags; the box follows the corners, and
// the letters' height is the average height of the left and right edges.
class ProjectiveText final : public PolygonText {
public:
    ProjectiveText();
    std::string_view className() const override { return "TdtpProjectiveText"; }

    // Fewer than four corners (a file that held fewer) draw straight text.
    int cornerCount() const { return m_cornerCount; }
    DocPoint corner(int index) const;
    // Moves one corner (local mm) and fits the box to the corners.
    void setCorner(int index, DocPoint point);
    // Moves the box to the corners' bounds, keeping the corners where they are on the page.
    void fitToCorners();

    float fontHeight() const override;
    void setFontHeight(float value) override;
    void setSize(float width, float height) override;
    bool ownHandles(OwnHandleLayout &layout) const override;
    void applyDrag() override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

protected:
    void bendPolygon(std::int32_t width, std::int32_t height) override;

private:
    std::array<DocPoint, 4> m_corners{};
    int m_cornerCount = 4;
    bool m_fitting = false;
    bool m_scaling = false;
};

} // namespace vellora

#pragma once

#include "shapes/text/text_base_shape.h"

namespace vellora {

class Font;
class FontRenderer;

// Several lines drawn from glyph outlines of the document's font cache, with an optional
// coloured outline around the letters. Without a document (no font) it draws nothing
// and measures 0.
class PolygonMemo : public TextBaseShape {
public:
    PolygonMemo();
    ~PolygonMemo() override;
    std::string_view className() const override { return "TdtpPolygonMemo"; }

    Font *font() const { return m_font; }
    float linePitch() const override;
    void measureRun(int charPos, int count, float &height, float &width) override;
    void relayout() override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    void setDocument(ShapeHost *document) override;
    void afterLoad() override;

protected:
    void computeSpanPositions(const TextSpan &span, double dpm, std::vector<double> &out) override;

private:
    void acquireFont();
    void releaseFont();
    void fontArrived();
    // A renderer on the memo's font (which must be there) as measuring and drawing use it.
    FontRenderer renderer() const;

    Font *m_font = nullptr;
};

} // namespace vellora

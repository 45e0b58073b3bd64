#pragma once

#include "app/builtins.h"
#include "model/effect.h"
#include "model/xml.h"
#include "shapes/polygon_shape_kinds.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace vellora::test {

inline constexpr float kDpm600 = 23.622047f;

// A shape's cached raster as the effect pass sees it: the box of w x h mm drawn at dpm
// inside the given margins (mm), opaque where the box is.
struct CachedRaster {
    Bitmap32 bitmap;
    RenderInfo info;
};

inline CachedRaster boxRaster(Shape &shape, float dpm, float margin, Color32 fill = 0xFF3366CCu)
{
    const int m = int(std::lround(margin * dpm));
    const int w = int(std::lround(shape.docWidth() * dpm)), h = int(std::lround(shape.docHeight() * dpm));
    CachedRaster r;
    r.bitmap.setSize(w + 2 * m, h + 2 * m);
    r.bitmap.fillRect({m, m, m + w, m + h}, fill);
    r.info.dpm = dpm;
    shape.setDrawMatrix({dpm, 0, 0, dpm, double(m), double(m)});
    return r;
}

inline std::unique_ptr<RectangleShape> rectangle(float w, float h)
{
    registerBuiltins();
    auto s = std::make_unique<RectangleShape>();
    s->setSize(w, h);
    return s;
}

// The effect's XML as written into a shape's "Effect" element.
inline std::string effectXml(const Effect &e)
{
    XmlDocument doc = XmlDocument::withRoot("Effect");
    XmlElement root = doc.root();
    e.saveToXml(root);
    return doc.save(XmlLayout::Compact);
}

} // namespace vellora::test

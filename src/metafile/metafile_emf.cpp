// The records of enhanced metafiles.
#include "metafile/emf_records.h"
#include "metafile/metafile_player.h"

#include "base/cp1252.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellora {

namespace {

// The lowest byte of ref is passed first and the top byte is dropped, so 0x00336699 gives the
// parts 0x99, 0x66, 0x33 with a fixed alpha of 255.
Color32 fromColorRef(std::uint32_t ref) { return color32(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF, 255); }

} // namespace

// ---- Enhanced metafile records ------------------------------------------------------------------

void MetafileCanvas::emfPoly(const RecordBytes &p, std::uint32_t type)
{
    // This relies on the numbering of the record types: the 16-bit kinds lie above the 32-bit ones
    // and follow the same order. Subtracting the distance turns emrPolygon16 (86) into 86 - 85 + 2
    // = 3, emrPolygon, so one switch serves both point sizes.
    const bool small = type >= emrPolyBezier16;
    const std::uint32_t base = small ? type - emrPolyBezier16 + emrPolyBezier : type;
    const std::uint32_t count = p.u32(16);
    const std::size_t step = small ? 4 : 8;
    // The points start at 20, after the 16 bytes of bounds and the count. The check comes before
    // any reserve(count), so a huge count in a short record is dropped without an allocation of
    // that size.
    if (!p.has(20, std::size_t(count) * step))
        return;
    auto point = [&](std::uint32_t i) {
        const std::size_t at = 20 + std::size_t(i) * step;
        return small ? Point{double(p.i16(at)), double(p.i16(at + 2))}
                     : Point{double(p.i32(at)), double(p.i32(at + 4))};
    };
    switch (base) {
    case emrPolygon:
    case emrPolyline: {
        Figure f;
        f.closed = base == emrPolygon;
        f.points.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            f.points.push_back(map(point(i)));
        std::vector<Figure> figures;
        figures.push_back(std::move(f));
        output(std::move(figures), base == emrPolygon, true);
        break;
    }
    // The points go to addLineTo() as logical coordinates, while the polygon case above maps them
    // itself before building its figure.
    case emrPolylineTo:
        for (std::uint32_t i = 0; i < count; ++i)
            addLineTo(point(i));
        break;
    case emrPolyBezier:
    case emrPolyBezierTo: {
        std::uint32_t i = 0;
        Point start = m_state.current;
        // A PolyBezier brings its own start as point 0, followed by triples of two control points
        // and an end point. With count = 7 the curves use points 1-3 and 4-6; with count = 6 the
        // incomplete second triple is ignored. A PolyBezierTo has no start point and continues
        // from m_state.current.
        if (base == emrPolyBezier) {
            if (count == 0)
                return;
            start = point(0);
            i = 1;
            // Outside a path the curves are joined into one figure, so they are stroked as one
            // line. This branch leaves m_state.current as it was.
            if (!m_inPath) {
                Figure f;
                f.points.push_back(map(start));
                for (; i + 3 <= count; i += 3) {
                    auto seg = bezierPoints(start, point(i), point(i + 1), point(i + 2));
                    // The first point of each piece is skipped because the figure already ends
                    // with it.
                    f.points.insert(f.points.end(), seg.begin() + 1, seg.end());
                    start = point(i + 2);
                }
                std::vector<Figure> figures;
                figures.push_back(std::move(f));
                output(std::move(figures), false, true);
                return;
            }
            moveTo(start);
        }
        // Reached by PolyBezierTo, and by PolyBezier inside a path once moveTo() has handled the
        // start. Each curve begins at m_state.current, so the update at the end of the loop body
        // is what links one curve to the next.
        for (; i + 3 <= count; i += 3) {
            const auto seg = bezierPoints(m_state.current, point(i), point(i + 1), point(i + 2));
            if (m_inPath) {
                // The path may have no figure yet when a curve is its first record; the current
                // position, mapped, then opens one. Without it back() would be called on an empty
                // vector.
                if (m_path.empty())
                    m_path.push_back({{map(m_state.current)}, false});
                m_path.back().points.insert(m_path.back().points.end(), seg.begin() + 1, seg.end());
            } else {
                std::vector<Figure> figures{{seg, false}};
                output(std::move(figures), false, true);
            }
            m_state.current = point(i + 2);
        }
        break;
    }
    default:
        break;
    }
}

// The record holds the number of polygons at 16, the total of points at 20, the point counts from
// 24 and then the points of all polygons in a row. With two polygons of 3 and 4 small points, the
// points start at 24 + 8 = 32 and the second polygon at 32 + 3 * 4 = 44.
void MetafileCanvas::emfPolyPoly(const RecordBytes &p, bool small, bool closed)
{
    const std::uint32_t polys = p.u32(16), total = p.u32(20);
    const std::size_t step = small ? 4 : 8;
    // Both the table of counts and the points have to fit before anything is reserved or read.
    if (!p.has(24, std::size_t(polys) * 4) || !p.has(24 + std::size_t(polys) * 4, std::size_t(total) * step))
        return;
    std::size_t at = 24 + std::size_t(polys) * 4;
    // The sum is kept in 64 bits because adding 32-bit counts could wrap and slip under total.
    // Output happens after the loop, so a bad count drops the whole record and not just the
    // polygons behind it.
    std::uint64_t used = 0;
    std::vector<Figure> figures;
    figures.reserve(polys);
    for (std::uint32_t k = 0; k < polys; ++k) {
        const std::uint32_t n = p.u32(24 + std::size_t(k) * 4);
        used += n;
        if (used > total)
            return; // counts that claim more points than the record holds
        Figure f;
        f.closed = closed;
        f.points.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i, at += step)
            f.points.push_back(map(small ? Point{double(p.i16(at)), double(p.i16(at + 2))}
                                         : Point{double(p.i32(at)), double(p.i32(at + 4))}));
        figures.push_back(std::move(f));
    }
    // The figures go out together in one call: a polygon inside another can only act as a hole if
    // both are filled at once.
    output(std::move(figures), closed, true);
}

// Offsets into r.params start after the 8 bytes of type and size, so they are 8 less than offsets
// counted from the start of the record. A RecordTruncated thrown while reading is caught in
// play(), which goes on with the next record.
void MetafileCanvas::playEmf(const MetafileRecord &r)
{
    const RecordBytes &p = r.params;
    State &s = m_state;
    auto rect = [&](std::size_t at) {
        return std::array<double, 4>{double(p.i32(at)), double(p.i32(at + 4)), double(p.i32(at + 8)),
                                     double(p.i32(at + 12))};
    };
    switch (r.type) {
    case emrEof:
        // MetafilePlayer::play() tests this flag before each record, so whatever follows the end
        // record is not played.
        m_finished = true;
        break;
    case emrPolyBezier:
    case emrPolygon:
    case emrPolyline:
    case emrPolyBezierTo:
    case emrPolylineTo:
    case emrPolyBezier16:
    case emrPolygon16:
    case emrPolyline16:
    case emrPolyBezierTo16:
    case emrPolylineTo16:
        emfPoly(p, r.type);
        break;
    case emrPolyPolyline:
        emfPolyPoly(p, false, false);
        break;
    case emrPolyPolygon:
        emfPolyPoly(p, false, true);
        break;
    case emrPolyPolyline16:
        emfPolyPoly(p, true, false);
        break;
    case emrPolyPolygon16:
        emfPolyPoly(p, true, true);
        break;
    // The four window and viewport records rebuild the matrix at once, because map() reads the
    // cached m_matrix and not these fields.
    case emrSetWindowExtEx:
        s.windowExt = {double(p.i32(0)), double(p.i32(4))};
        updateMatrix();
        break;
    case emrSetWindowOrgEx:
        s.windowOrg = {double(p.i32(0)), double(p.i32(4))};
        updateMatrix();
        break;
    case emrSetViewportExtEx:
        s.viewportExt = {double(p.i32(0)), double(p.i32(4))};
        updateMatrix();
        break;
    case emrSetViewportOrgEx:
        s.viewportOrg = {double(p.i32(0)), double(p.i32(4))};
        updateMatrix();
        break;
    case emrSetMapMode: {
        const std::uint32_t mode = p.u32(0);
        // An unknown mode is ignored and the previous one stays in force. Mode 1 has no case of
        // its own in updateMatrix(), where the default scale of 1 serves it.
        if (mode >= 1 && mode <= 8) {
            s.mapMode = int(mode);
            updateMatrix();
        }
        break;
    }
    case emrSetBkMode:
        s.bkMode = int(p.u32(0));
        break;
    case emrSetPolyFillMode:
        s.fillMode = int(p.u32(0));
        break;
    case emrSetTextAlign:
        s.textAlign = p.u32(0);
        break;
    case emrSetTextColor:
        s.textColor = fromColorRef(p.u32(0));
        break;
    case emrSetBkColor:
        s.bkColor = fromColorRef(p.u32(0));
        break;
    case emrMoveToEx:
        moveTo({double(p.i32(0)), double(p.i32(4))});
        break;
    case emrLineTo:
        addLineTo({double(p.i32(0)), double(p.i32(4))});
        break;
    case emrIntersectClipRect: {
        const auto c = rect(0);
        // Two opposite corners are mapped and may arrive swapped when an axis is flipped;
        // intersectClip() puts them in order.
        const Point a = map({c[0], c[1]}), b = map({c[2], c[3]});
        intersectClip(a.x, a.y, b.x, b.y);
        break;
    }
    case emrExcludeClipRect:
        break; // rare in clip-art; excluding needs regions we do not keep
    case emrExtSelectClipRgn:
        emfClipRegion(p);
        break;
    case emrSaveDc:
        saveState();
        break;
    case emrRestoreDc:
        restoreState(p.i32(0));
        break;
    case emrSetWorldTransform:
        s.world = {p.f32(0), p.f32(4), p.f32(8), p.f32(12), p.f32(16), p.f32(20)};
        updateMatrix();
        break;
    // compose(a, b) applies a first and b second, so modes 2 and 3 differ. With a world that moves
    // by 10 and a record that scales by 2, x = 1 becomes 1 * 2 + 10 = 12 in mode 2 and (1 + 10) *
    // 2 = 22 in mode 3.
    case emrModifyWorldTransform: {
        const Xform x{p.f32(0), p.f32(4), p.f32(8), p.f32(12), p.f32(16), p.f32(20)};
        auto compose = [](const Xform &a, const Xform &b) {
            return Xform{a.m11 * b.m11 + a.m12 * b.m21,      a.m11 * b.m12 + a.m12 * b.m22,
                         a.m21 * b.m11 + a.m22 * b.m21,      a.m21 * b.m12 + a.m22 * b.m22,
                         a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
        };
        switch (p.u32(24)) {
        case 1:
            s.world = Xform{};
            break;
        case 2:
            s.world = compose(x, s.world);
            break;
        case 3:
            s.world = compose(s.world, x);
            break;
        case 4:
            s.world = x;
            break;
        default:
            break;
        }
        updateMatrix();
        break;
    }
    case emrSelectObject:
        selectObject(p.u32(0));
        break;
    case emrDeleteObject: {
        // Deleting empties the slot but keeps the table's size, so other handles stay valid. A
        // pen, brush or font that is selected lives on as a copy in m_state. A stock handle has
        // its top bit set, lies beyond the table and is ignored.
        const std::uint32_t i = p.u32(0);
        if (i < m_objects.size())
            m_objects[i] = Object{};
        break;
    }
    case emrCreatePen: {
        Object o;
        o.kind = Object::Pen;
        // The low four bits hold the line style and bits 12 to 15 the join, so 0x2001 splits into
        // 1 and 2. The width is the x of a point at 8; its y at 12 is not used, which puts the
        // colour at 16.
        const std::uint32_t style = p.u32(4);
        o.pen = {style & 0xF, (style >> 12) & 0xF, std::abs(double(p.i32(8))), false, fromColorRef(p.u32(16))};
        storeObject(p.u32(0), o);
        break;
    }
    case emrExtCreatePen: {
        Object o;
        o.kind = Object::Pen;
        // The style comes only at 20, after the handle and four fields that locate a bitmap, which
        // are not read here. Style 5, set below for a null brush, is the same value selectObject()
        // uses for the stock null pen.
        const std::uint32_t style = p.u32(20);
        o.pen = {style & 0xF, (style >> 12) & 0xF, double(p.u32(24)), false, fromColorRef(p.u32(32))};
        if (p.u32(28) == 1) // a null brush strokes nothing
            o.pen.style = 5;
        storeObject(p.u32(0), o);
        break;
    }
    case emrCreateBrushIndirect: {
        Object o;
        o.kind = Object::Brush;
        const std::uint32_t style = p.u32(4);
        // Style 1 paints nothing and 2 is hatched, with the hatch number read from 12. Any other
        // style falls back to 0, a solid brush in the record's colour.
        o.brush = {style == 1 ? 1u : style == 2 ? 2u : 0u, p.u32(12), fromColorRef(p.u32(8))};
        storeObject(p.u32(0), o);
        break;
    }
    case emrCreateMonoBrush:
    case emrCreateDibPatternBrushPt: {
        // Pattern brushes paint as a mid grey: their pixels are rare in clip-art.
        Object o;
        o.kind = Object::Brush;
        o.brush = {0, 0, color32(128, 128, 128)};
        storeObject(p.u32(0), o);
        break;
    }
    case emrExtCreateFontIndirectW: {
        Object o;
        o.kind = Object::Font;
        o.font.height = double(p.i32(4));
        // The angle is stored in tenths of a degree: 900 becomes 90.0.
        o.font.escapement = double(p.i32(12)) / 10.0;
        o.font.weight = p.i32(20);
        o.font.italic = p.u8(24) != 0;
        // The face name is at most 32 UTF-16 units and may fill them without a closing zero. The
        // has() test also ends the name where the record ends, so a short record still gives a
        // font instead of being skipped.
        for (std::size_t i = 0; i < 32 && p.has(32 + i * 2, 2); ++i) {
            const char16_t c = char16_t(p.u16(32 + i * 2));
            if (c == 0)
                break;
            appendUtf8(c, o.font.face);
        }
        storeObject(p.u32(0), o);
        break;
    }
    case emrRectangle: {
        const auto c = rect(0);
        rectangle(c[0], c[1], c[2], c[3]);
        break;
    }
    case emrRoundRect: {
        const auto c = rect(0);
        roundRect(c[0], c[1], c[2], c[3], double(p.i32(16)), double(p.i32(20)));
        break;
    }
    case emrEllipse: {
        const auto c = rect(0);
        ellipse(c[0], c[1], c[2], c[3]);
        break;
    }
    // The last argument tells the four shapes apart: 0 is an open arc, 1 a chord, 2 a pie and 3 an
    // arc that continues from the current position.
    case emrArc:
        arcShape(p, false, 0);
        break;
    case emrChord:
        arcShape(p, false, 1);
        break;
    case emrPie:
        arcShape(p, false, 2);
        break;
    case emrArcTo:
        arcShape(p, false, 3);
        break;
    case emrBeginPath:
        m_inPath = true;
        m_path.clear();
        break;
    case emrEndPath:
        // Only the collecting stops here. The figures stay in m_path for the fill, stroke or clip
        // record that follows and uses them up.
        m_inPath = false;
        break;
    case emrAbortPath:
        m_inPath = false;
        m_path.clear();
        break;
    case emrCloseFigure:
        if (!m_path.empty())
            m_path.back().closed = true;
        break;
    case emrFillPath:
    case emrStrokeAndFillPath:
    case emrStrokePath: {
        // The path is taken out and m_inPath reset first, so output() is called with no path open.
        // The clear() matters because a moved-from vector is valid but has no guaranteed content.
        std::vector<Figure> path = std::move(m_path);
        m_path.clear();
        m_inPath = false;
        const bool fill = r.type != emrStrokePath, stroke = r.type != emrFillPath;
        // Filling closes open figures, so a stroke in the same record also draws the closing edge.
        // A plain stroke leaves them open.
        if (fill)
            for (Figure &f : path)
                f.closed = true;
        output(std::move(path), fill, stroke);
        break;
    }
    case emrSelectClipPath: {
        // The bounding box of the path stands in for its shape. The path's points are mapped
        // already, so the box goes straight to intersectClip(). The limits start inverted: with no
        // points l stays above rr and the clip is left alone.
        double l = 1e300, t = 1e300, rr = -1e300, b = -1e300;
        for (const Figure &f : m_path)
            for (const Point &q : f.points) {
                l = std::min(l, q.x), t = std::min(t, q.y), rr = std::max(rr, q.x), b = std::max(b, q.y);
            }
        if (l <= rr && t <= b)
            intersectClip(l, t, rr, b);
        m_path.clear();
        m_inPath = false;
        break;
    }
    case emrBitBlt:
    case emrStretchBlt:
    case emrStretchDiBits:
        emfBitmap(r);
        break;
    case emrExtTextOutA:
        emfText(r, false);
        break;
    case emrExtTextOutW:
        emfText(r, true);
        break;
    default:
        break; // anything else: skipped
    }
}

void MetafileCanvas::emfClipRegion(const RecordBytes &p)
{
    const std::uint32_t size = p.u32(0), mode = p.u32(4);
    // The region data starts at 8 with a header of 32 bytes, whose last 16 are the bounds, hence
    // the offsets from 8 + 16 below. They are in device units and so use mapDevice(), which leaves
    // out the world and window mapping.
    if (size == 0 || !p.has(8, 32)) {
        if (mode == 5) // a copy of no region: no clipping
            m_state.hasClip = false;
        return;
    }
    // The region's bounds stand for the region (rectangles are what clip-art uses).
    const Point a = mapDevice({double(p.i32(8 + 16)), double(p.i32(8 + 20))});
    const Point b = mapDevice({double(p.i32(8 + 24)), double(p.i32(8 + 28))});
    // Mode 5 replaces the clip: once hasClip is off, intersectClip() takes the new rectangle as it
    // is. Mode 1 narrows the current clip, and the other modes leave it unchanged.
    if (mode == 5)
        m_state.hasClip = false;
    if (mode == 5 || mode == 1)
        intersectClip(a.x, a.y, b.x, b.y);
}

void MetafileCanvas::emfText(const MetafileRecord &r, bool wide)
{
    const RecordBytes &p = r.params;
    const Point ref{double(p.i32(28)), double(p.i32(32))};
    // The string offset counts from the start of the whole record, header included, so the text is
    // read from r.whole and not from params. The length is explicit and no closing zero is
    // expected.
    const std::uint32_t chars = p.u32(36), offset = p.u32(40);
    const std::size_t bytes = std::size_t(chars) * (wide ? 2 : 1);
    if (chars == 0 || !r.whole.has(offset, bytes))
        return;
    std::u16string text;
    // The range was checked just above, so the reserve is bounded by the record's size. Narrow
    // text widens byte by byte: 0x80 becomes U+20AC, the euro sign.
    text.reserve(chars);
    for (std::uint32_t i = 0; i < chars; ++i)
        text.push_back(wide ? char16_t(r.whole.u16(offset + i * 2))
                            : char16_t(cp1252ToCodePoint(r.whole.u8(offset + i))));
    drawText(ref, text);
}

void MetafileCanvas::emfBitmap(const MetafileRecord &r)
{
    const RecordBytes &p = r.params;
    double dl, dt, dw, dh;
    int sx, sy, sw, sh;
    std::uint32_t offBmi, cbBmi, offBits, cbBits;
    // This record keeps its target size at the end, at 64 and 68, while the two others keep it
    // next to the target position.
    if (r.type == emrStretchDiBits) {
        dl = p.i32(16), dt = p.i32(20);
        sx = p.i32(24), sy = p.i32(28), sw = p.i32(32), sh = p.i32(36);
        offBmi = p.u32(40), cbBmi = p.u32(44), offBits = p.u32(48), cbBits = p.u32(52);
        dw = p.i32(64), dh = p.i32(68);
    } else {
        dl = p.i32(16), dt = p.i32(20), dw = p.i32(24), dh = p.i32(28);
        sx = p.i32(36), sy = p.i32(40);
        offBmi = p.u32(76), cbBmi = p.u32(80), offBits = p.u32(84), cbBits = p.u32(88);
        // A BitBlt has no source size, as it copies without scaling, so the target's size is used.
        // Only a StretchBlt carries the two extra fields at 92 and 96.
        sw = int(dw), sh = int(dh);
        if (r.type == emrStretchBlt)
            sw = p.i32(92), sh = p.i32(96);
    }
    const Point a = map({dl, dt}), b = map({dl + dw, dt + dh});
    if (cbBmi == 0) {
        // No source: the rectangle is painted with the brush.
        std::vector<Figure> figures{{{a, {b.x, a.y}, b, {a.x, b.y}}, true}};
        // The four corners are mapped already, and the fill draws no outline with the pen.
        fillFigures(figures, m_state.brush);
        return;
    }
    if (!r.whole.has(offBmi, cbBmi) || !r.whole.has(offBits, cbBits))
        return;
    // The corners are passed unsorted: a negative width or a flipped axis gives b.x < a.x.
    drawDib(r.whole.sub(offBmi, cbBmi), r.whole.sub(offBits, cbBits), a.x, a.y, b.x, b.y, sx, sy, sw, sh);
}

} // namespace vellora

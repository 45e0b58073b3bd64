// The records of Windows metafiles (16-bit coordinates, parameters in reverse order).
#include "metafile/metafile_player.h"

#include "base/cp1252.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Plays 16-bit metafile records onto the canvas: playWmf() switches on the record type, reads
// parameters by byte offset, and either changes the drawing state or passes geometry, text or a
// bitmap to the canvas's drawing methods. Single parameters lie in reverse order, y before x and
// bottom before top, while point arrays keep x first. Created objects go into the lowest free slot
// and later records name them by that index, so a create record takes a slot even when its object
// is not drawn with. A record whose counts run past its data is dropped before it draws.
enum : std::uint32_t {
    wmfEof = 0x0000,
    wmfSaveDc = 0x001E,
    wmfCreatePalette = 0x00F7,
    wmfSetBkMode = 0x0102,
    wmfSetMapMode = 0x0103,
    wmfSetPolyFillMode = 0x0106,
    wmfRestoreDc = 0x0127,
    wmfSelectObject = 0x012D,
    wmfSetTextAlign = 0x012E,
    wmfDibCreatePatternBrush = 0x0142,
    wmfDeleteObject = 0x01F0,
    wmfCreatePatternBrush = 0x01F9,
    wmfSetBkColor = 0x0201,
    wmfSetTextColor = 0x0209,
    wmfSetWindowOrg = 0x020B,
    wmfSetWindowExt = 0x020C,
    wmfOffsetWindowOrg = 0x020F,
    wmfLineTo = 0x0213,
    wmfMoveTo = 0x0214,
    wmfCreatePenIndirect = 0x02FA,
    wmfCreateFontIndirect = 0x02FB,
    wmfCreateBrushIndirect = 0x02FC,
    wmfPolygon = 0x0324,
    wmfPolyline = 0x0325,
    wmfScaleWindowExt = 0x0410,
    wmfIntersectClipRect = 0x0416,
    wmfEllipse = 0x0418,
    wmfRectangle = 0x041B,
    wmfTextOut = 0x0521,
    wmfPolyPolygon = 0x0538,
    wmfRoundRect = 0x061C,
    wmfCreateRegion = 0x06FF,
    wmfArc = 0x0817,
    wmfPie = 0x081A,
    wmfChord = 0x0830,
    wmfDibBitBlt = 0x0940,
    wmfExtTextOut = 0x0A32,
    wmfDibStretchBlt = 0x0B41,
    wmfStretchDib = 0x0F43,
};

// The lowest byte is red and the third is blue, so 0x000000FF becomes opaque red; the top byte is
// ignored and alpha is set to 255.
Color32 fromColorRef(std::uint32_t ref) { return color32(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF, 255); }

// The length of a packed DIB's header and colour table (0 when it is not one we read).
std::size_t dibInfoSize(const RecordBytes &dib)
{
    if (!dib.has(0, 40))
        return 0;
    const std::uint32_t size = dib.u32(0);
    // Accepts headers from the 40-byte BITMAPINFOHEADER up to the 124-byte version 5 one; the
    // older 12-byte core header is turned away.
    if (size < 40 || size > 124)
        return 0;
    const std::uint16_t bpp = dib.u16(14);
    const std::uint32_t compression = dib.u32(16);
    std::uint32_t colors = dib.u32(32);
    // A colour count of 0 means a full table at 8 bits or fewer: 4 bits per pixel gives 16
    // entries, so 40 + 64 = 104 bytes with the plain header. Above 8 bits, 0 means no table.
    if (colors == 0 && bpp <= 8)
        colors = 1u << bpp;
    if (colors > 256)
        return 0;
    // With bit-field compression (3) a 40-byte header is followed by three 32-bit masks; longer
    // headers hold the masks themselves.
    const std::size_t masks = (compression == 3 && size == 40) ? 12 : 0;
    const std::size_t total = size + masks + std::size_t(colors) * 4;
    // The size is given only when header, masks and table are all present, so wmfBitmap() can
    // split the data there.
    return dib.has(0, total) ? total : 0;
}

} // namespace

// Takes the lowest empty slot, as the numbering of metafile objects requires: with slots 0 to 2 in
// use and 1 deleted, the next object becomes 1. With no gap the answer is one past the end of the
// table.
std::uint32_t MetafileCanvas::wmfFreeSlot()
{
    for (std::uint32_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].kind == Object::None)
            return i;
    return std::uint32_t(m_objects.size());
}

void MetafileCanvas::wmfText(const RecordBytes &p, bool extended)
{
    std::size_t at;
    std::int16_t count;
    Point ref;
    if (extended) {
        ref = {double(p.i16(2)), double(p.i16(0))};
        count = p.i16(4);
        const std::uint16_t options = p.u16(6);
        // Either option flag, opaque (2) or clipped (4), puts an 8-byte rectangle before the
        // string, which then starts at byte 16 instead of 8.
        at = 8 + ((options & 6) ? 8 : 0);
    } else {
        count = p.i16(0);
        at = 2;
        if (count > 0) {
            // The string is padded to an even length and the position follows it: 5 characters
            // from byte 2 take 6 bytes, so y is at 8 and x at 10.
            const std::size_t padded = std::size_t(count + 1) & ~std::size_t(1);
            ref = {double(p.i16(at + padded + 2)), double(p.i16(at + padded))};
        }
    }
    // The count is signed, so a damaged one may be negative; it is tested before the cast to an
    // unsigned size.
    if (count <= 0 || !p.has(at, std::size_t(count)))
        return;
    std::u16string text;
    text.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        text.push_back(char16_t(cp1252ToCodePoint(p.u8(at + std::size_t(i)))));
    drawText(ref, text);
}

// Reads one of three parameter layouts into the same source and target values, then splits the
// packed bitmap behind them into header and pixels for drawDib().
void MetafileCanvas::wmfBitmap(const MetafileRecord &r)
{
    const RecordBytes &p = r.params;
    int sx, sy, sw, sh;
    double dx, dy, dw, dh;
    std::size_t dibAt;
    switch (r.type) {
    case wmfStretchDib:
        sh = p.i16(6), sw = p.i16(8), sy = p.i16(10), sx = p.i16(12);
        dh = p.i16(14), dw = p.i16(16), dy = p.i16(18), dx = p.i16(20);
        dibAt = 22;
        break;
    case wmfDibStretchBlt:
        sh = p.i16(4), sw = p.i16(6), sy = p.i16(8), sx = p.i16(10);
        dh = p.i16(12), dw = p.i16(14), dy = p.i16(16), dx = p.i16(18);
        dibAt = 20;
        break;
    default: // DIBBITBLT
        sy = p.i16(4), sx = p.i16(6), sh = p.i16(8), sw = p.i16(10);
        // This record stores one size for both sides, so a 30 by 20 source covers 30 by 20 logical
        // units, which the mapping may still scale.
        dh = sh, dw = sw, dy = p.i16(12), dx = p.i16(14);
        dibAt = 16;
        break;
    }
    // 40 bytes is the smallest header dibInfoSize() reads; a record that carries no bitmap ends
    // here.
    if (!p.has(dibAt, 40))
        return;
    const RecordBytes dib = p.sub(dibAt, p.size() - dibAt);
    const std::size_t infoSize = dibInfoSize(dib);
    if (infoSize == 0)
        return;
    // Both corners are mapped, not a corner and a size, so a negative width or height can put b
    // left of or above a.
    const Point a = map({dx, dy}), b = map({dx + dw, dy + dh});
    drawDib(dib.sub(0, infoSize), dib.sub(infoSize, dib.size() - infoSize), a.x, a.y, b.x, b.y, sx, sy, sw, sh);
}

// The window records end in updateMatrix(), so that the points of later records are mapped with
// the new window. Types without a case are ignored.
void MetafileCanvas::playWmf(const MetafileRecord &r)
{
    const RecordBytes &p = r.params;
    State &s = m_state;
    // Turns the stored order into left, top, right, bottom. The offset is 4 for a rounded
    // rectangle, whose corner height and width come first.
    auto box = [&](std::size_t at) {
        // bottom, right, top, left
        return std::array<double, 4>{double(p.i16(at + 6)), double(p.i16(at + 4)), double(p.i16(at + 2)),
                                     double(p.i16(at))};
    };
    switch (r.type) {
    case wmfEof:
        m_finished = true;
        break;
    case wmfSetBkColor:
        s.bkColor = fromColorRef(p.u32(0));
        break;
    case wmfSetBkMode:
        s.bkMode = p.u16(0);
        break;
    case wmfSetMapMode:
        s.mapMode = p.u16(0);
        break; // played into a rectangle, the window rules
    case wmfSetPolyFillMode:
        s.fillMode = p.u16(0);
        break;
    case wmfSetTextColor:
        s.textColor = fromColorRef(p.u32(0));
        break;
    case wmfSetTextAlign:
        s.textAlign = p.u16(0);
        break;
    case wmfSetWindowOrg:
        s.windowOrg = {double(p.i16(2)), double(p.i16(0))};
        updateMatrix();
        break;
    case wmfSetWindowExt:
        s.windowExt = {double(p.i16(2)), double(p.i16(0))};
        updateMatrix();
        break;
    case wmfOffsetWindowOrg:
        s.windowOrg.x += p.i16(2);
        s.windowOrg.y += p.i16(0);
        updateMatrix();
        break;
    case wmfScaleWindowExt: {
        const double yd = p.i16(0), yn = p.i16(2), xd = p.i16(4), xn = p.i16(6);
        // Each denominator comes before its numerator: an extent of 1000 with 1 over 2 becomes
        // 500. A zero denominator on either axis drops the whole record, so the axes do not get
        // out of step.
        if (xd != 0 && yd != 0) {
            s.windowExt.x = s.windowExt.x * xn / xd;
            s.windowExt.y = s.windowExt.y * yn / yd;
            updateMatrix();
        }
        break;
    }
    case wmfMoveTo:
        moveTo({double(p.i16(2)), double(p.i16(0))});
        break;
    case wmfLineTo:
        addLineTo({double(p.i16(2)), double(p.i16(0))});
        break;
    case wmfIntersectClipRect: {
        const auto c = box(0);
        // The clip is kept in target pixels, so the corners go through the mapping in force at
        // this record.
        const Point a = map({c[0], c[1]}), b = map({c[2], c[3]});
        intersectClip(a.x, a.y, b.x, b.y);
        break;
    }
    case wmfRectangle: {
        const auto c = box(0);
        rectangle(c[0], c[1], c[2], c[3]);
        break;
    }
    case wmfEllipse: {
        const auto c = box(0);
        ellipse(c[0], c[1], c[2], c[3]);
        break;
    }
    case wmfRoundRect: {
        const auto c = box(4);
        roundRect(c[0], c[1], c[2], c[3], p.i16(2), p.i16(0));
        break;
    }
    case wmfArc:
        arcShape(p, true, 0);
        break;
    case wmfChord:
        arcShape(p, true, 1);
        break;
    case wmfPie:
        arcShape(p, true, 2);
        break;
    case wmfPolygon:
    case wmfPolyline: {
        const int count = p.i16(0);
        // Each point takes 4 bytes, so 3 points need 12 after the count; this is checked before a
        // point is read.
        if (count <= 0 || !p.has(2, std::size_t(count) * 4))
            return;
        Figure f;
        f.closed = r.type == wmfPolygon;
        for (int i = 0; i < count; ++i)
            f.points.push_back(map({double(p.i16(2 + std::size_t(i) * 4)), double(p.i16(4 + std::size_t(i) * 4))}));
        std::vector<Figure> figures{std::move(f)};
        output(std::move(figures), r.type == wmfPolygon, true);
        break;
    }
    case wmfPolyPolygon: {
        const std::uint16_t polys = p.u16(0);
        if (!p.has(2, std::size_t(polys) * 2))
            return;
        // All the point counts come before the first point: with two polygons the points start at
        // byte 6.
        std::size_t at = 2 + std::size_t(polys) * 2;
        std::vector<Figure> figures;
        for (std::uint16_t k = 0; k < polys; ++k) {
            const std::uint16_t n = p.u16(2 + std::size_t(k) * 2);
            // The read position runs on from polygon to polygon. One that is cut short drops the
            // record, earlier polygons included, as nothing has been output yet.
            if (!p.has(at, std::size_t(n) * 4))
                return;
            Figure f;
            f.closed = true;
            for (std::uint16_t i = 0; i < n; ++i, at += 4)
                f.points.push_back(map({double(p.i16(at)), double(p.i16(at + 2))}));
            figures.push_back(std::move(f));
        }
        // All polygons go out in one call, so the fill mode can work across them and an inner one
        // can leave a hole.
        output(std::move(figures), true, true);
        break;
    }
    case wmfSaveDc:
        saveState();
        break;
    case wmfRestoreDc:
        restoreState(p.i16(0));
        break;
    case wmfSelectObject:
        selectObject(p.u16(0));
        break;
    case wmfDeleteObject: {
        const std::uint16_t i = p.u16(0);
        // The slot is emptied, not erased, so the other indexes hold and wmfFreeSlot() can give it
        // out again. The selected pen, brush and font are held by value in the state.
        if (i < m_objects.size())
            m_objects[i] = Object{};
        break;
    }
    case wmfCreatePenIndirect: {
        Object o;
        o.kind = Object::Pen;
        const std::uint16_t style = p.u16(0);
        // The low four bits are the line style and bits 12 to 15 the join: 0x2001 is a dashed pen
        // with miter joins. The second half of the stored width, at byte 4, is not read.
        o.pen = {std::uint32_t(style & 0xF), std::uint32_t((style >> 12) & 0xF), std::abs(double(p.i16(2))), false,
                 fromColorRef(p.u32(6))};
        storeObject(wmfFreeSlot(), o);
        break;
    }
    case wmfCreateBrushIndirect: {
        Object o;
        o.kind = Object::Brush;
        const std::uint16_t style = p.u16(0);
        // Any style other than null (1) and hatched (2) is drawn as solid.
        o.brush = {style == 1 ? 1u : style == 2 ? 2u : 0u, p.u16(6), fromColorRef(p.u32(2))};
        storeObject(wmfFreeSlot(), o);
        break;
    }
    case wmfCreateFontIndirect: {
        Object o;
        o.kind = Object::Font;
        o.font.height = p.i16(0);
        // Stored in tenths of a degree: 900 becomes 90.
        o.font.escapement = p.i16(4) / 10.0;
        o.font.weight = p.i16(8);
        o.font.italic = p.u8(10) != 0;
        std::string face;
        // The face name ends at a zero byte, after 32 bytes or at the end of the record, whichever
        // comes first.
        for (std::size_t i = 0; i < 32 && p.has(18 + i, 1); ++i) {
            const std::uint8_t c = p.u8(18 + i);
            if (c == 0)
                break;
            face.push_back(char(c));
        }
        o.font.face = cp1252ToUtf8(face);
        storeObject(wmfFreeSlot(), o);
        break;
    }
    case wmfDibCreatePatternBrush:
    case wmfCreatePatternBrush: {
        Object o;
        o.kind = Object::Brush;
        // A solid mid-grey stands for the pattern, whose bitmap is not read.
        o.brush = {0, 0, color32(128, 128, 128)};
        storeObject(wmfFreeSlot(), o);
        break;
    }
    case wmfCreatePalette:
    case wmfCreateRegion: {
        // They take a slot like any object, so later indexes stay right.
        Object o;
        o.kind = Object::Other;
        storeObject(wmfFreeSlot(), o);
        break;
    }
    case wmfTextOut:
        wmfText(p, false);
        break;
    case wmfExtTextOut:
        wmfText(p, true);
        break;
    case wmfStretchDib:
    case wmfDibStretchBlt:
    case wmfDibBitBlt:
        wmfBitmap(r);
        break;
    default:
        break;
    }
}

} // namespace vellora

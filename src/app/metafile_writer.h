#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// GDI-style colour 0x00BBGGRR.
[[nodiscard]] constexpr std::uint32_t colorRef(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

struct LogicalPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Writes enhanced metafiles record by record: the content and the fixtures are made by
// our own code. Coordinates are logical units of a window of logicalWidth x logicalHeight
// that spans the picture's frame of widthMm x heightMm (anisotropic mapping). Objects
// get handles from 1 on, in the order they are made.
class EmfWriter {
public:
    EmfWriter(double widthMm, double heightMm, std::int32_t logicalWidth, std::int32_t logicalHeight);

    // Objects; each answers its handle.
    std::uint32_t createPen(std::uint32_t style, std::int32_t width, std::uint32_t color);
    std::uint32_t createBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch = 0);
    std::uint32_t createFont(std::int32_t height, std::int32_t weight, bool italic, std::u16string_view face,
                             std::int32_t escapement = 0);
    void selectObject(std::uint32_t handle);
    void selectStock(std::uint32_t index); // WHITE_BRUSH 0 ... NULL_PEN 8
    void deleteObject(std::uint32_t handle);

    // State.
    void setMapMode(std::uint32_t mode);
    void setWindowOrg(std::int32_t x, std::int32_t y);
    void setWindowExt(std::int32_t x, std::int32_t y);
    void setViewportOrg(std::int32_t x, std::int32_t y);
    void setViewportExt(std::int32_t x, std::int32_t y);
    void setPolyFillMode(std::uint32_t mode); // 1 alternate, 2 winding
    void setBkMode(std::uint32_t mode);       // 1 transparent, 2 opaque
    void setBkColor(std::uint32_t color);
    void setTextColor(std::uint32_t color);
    void setTextAlign(std::uint32_t align);
    void saveDc();
    void restoreDc(std::int32_t relative = -1);
    void setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy);
    void modifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy, std::uint32_t mode);
    void intersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);

    // Drawing.
    void rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void roundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cw, std::int32_t ch);
    void ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint start, LogicalPoint end);
    void chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint start, LogicalPoint end);
    void pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint start, LogicalPoint end);
    void polygon(const std::vector<LogicalPoint> &points);
    void polyline(const std::vector<LogicalPoint> &points);
    void polygon16(const std::vector<LogicalPoint> &points);
    void polyPolygon(const std::vector<std::vector<LogicalPoint>> &polygons);
    void polyBezier(const std::vector<LogicalPoint> &points);
    void moveTo(std::int32_t x, std::int32_t y);
    void lineTo(std::int32_t x, std::int32_t y);
    void polyBezierTo(const std::vector<LogicalPoint> &points);
    void beginPath();
    void endPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void textOut(std::int32_t x, std::int32_t y, std::u16string_view text);
    // The picture stretched into the logical rectangle (32-bit, bottom-up rows).
    void stretchDib(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, const Bitmap32 &picture);
    // A record of a type the player does not know (to test that it is skipped).
    void rawRecord(std::uint32_t type, const std::vector<std::uint8_t> &params);

    // The finished file (the end record and the header's totals written).
    [[nodiscard]] std::vector<std::uint8_t> finish();

private:
    void begin(std::uint32_t type);
    void end();
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void u16(std::uint16_t v);
    void f32(float v);
    void bounds();
    void box(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void poly(std::uint32_t type, const std::vector<LogicalPoint> &points);
    void arcLike(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint s,
                 LogicalPoint e);
    void simple(std::uint32_t type, std::uint32_t value);
    void pair(std::uint32_t type, std::int32_t a, std::int32_t b);

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_recordStart = 0;
    std::uint32_t m_records = 0;
    std::uint32_t m_nextHandle = 1;
    std::int32_t m_devW = 0, m_devH = 0;
};

// Writes Windows metafiles with the placeable header: the window spans logicalWidth x
// logicalHeight units at unitsPerInch. Objects take the lowest free slot, as in GDI.
class WmfWriter {
public:
    WmfWriter(std::int16_t logicalWidth, std::int16_t logicalHeight, std::uint16_t unitsPerInch);

    std::uint16_t createPen(std::uint16_t style, std::int16_t width, std::uint32_t color);
    std::uint16_t createBrush(std::uint16_t style, std::uint32_t color, std::uint16_t hatch = 0);
    std::uint16_t createFont(std::int16_t height, std::int16_t weight, std::string_view face);
    void selectObject(std::uint16_t slot);
    void deleteObject(std::uint16_t slot);
    void setWindowOrg(std::int16_t x, std::int16_t y);
    void setWindowExt(std::int16_t x, std::int16_t y);
    void setTextColor(std::uint32_t color);
    void setBkMode(std::uint16_t mode);
    void rectangle(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b);
    void roundRect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, std::int16_t cw, std::int16_t ch);
    void ellipse(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b);
    void polygon(const std::vector<LogicalPoint> &points);
    void polyline(const std::vector<LogicalPoint> &points);
    void textOut(std::int16_t x, std::int16_t y, std::string_view cp1252Text);

    [[nodiscard]] std::vector<std::uint8_t> finish();

private:
    void record(std::uint16_t function, const std::vector<std::int16_t> &words);
    std::uint16_t takeSlot();

    std::vector<std::uint8_t> m_records;
    std::vector<bool> m_slots;
    std::uint32_t m_maxRecordWords = 0;
    std::int16_t m_width, m_height;
    std::uint16_t m_inch;
};

} // namespace vellora

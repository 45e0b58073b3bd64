/*
 * Turns measurements read off a printed test sheet into a shift per side and a common scale,
 * checks them against fixed limits, and applies them. The checks return a message or nothing, and
 * parsing throws that message. The correction is applied either to a sheet picture in millimetres
 * or as a matrix in device pixels; both scale about the paper's top-left corner first and shift
 * afterwards. The sheet is drawn from the same inset and ruler constants the readings are compared
 * with, so drawing and reading have to change together.
 */
#include "print/calibration.h"

#include "base/error.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vellora::print {

namespace {

std::string millimetres(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Succeeds only when the whole trimmed text is one finite number: "1.5mm" fails because parsing
// stops before the end, and "inf" or "nan", which from_chars accepts, fail the last test.
bool parseNumber(std::string_view text, double &value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so "+0.5" needs its sign removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(value);
}

} // namespace

std::optional<std::string> offsetProblem(DocPoint offset)
{
    // A NaN compares false with everything, so it needs the separate finiteness test. A shift of
    // exactly the limit passes.
    for (float v : {offset.x, offset.y})
        if (!std::isfinite(v) || std::fabs(double(v)) > kMaxCalibrationOffset)
            return "The offset " + millimetres(v) + " mm is more than " + millimetres(kMaxCalibrationOffset) +
                   " mm; measure the calibration sheet again";
    return std::nullopt;
}

std::optional<std::string> scaleProblem(double scale)
{
    // The small tolerance lets the limit itself through: in doubles 1.02 - 1 comes out slightly
    // above 0.02.
    if (!std::isfinite(scale) || std::fabs(scale - 1) > kMaxCalibrationScaleError + 1e-9)
        return "The scale " + millimetres(scale * 100) + " % is off by more than " +
               millimetres(kMaxCalibrationScaleError * 100) + " %; measure the long ruler again";
    return std::nullopt;
}

std::optional<std::string> calibrationProblem(const PrinterCalibration &c)
{
    if (auto p = offsetProblem(c.front))
        return p;
    if (auto p = offsetProblem(c.back))
        return p;
    return scaleProblem(c.scale);
}

DocPoint offsetFromReading(double fromLeft, double fromTop)
{
    // The shift is intended minus measured: a crosshair found 20.5 mm from the left gives 20 -
    // 20.5 = -0.5, which moves the print left.
    return {float(kCrosshairInset - fromLeft), float(kCrosshairInset - fromTop)};
}

// A ruler measured at 151.5 mm printed too long and gives 150 / 151.5, about 0.990. A zero,
// negative or NaN reading gives 0, which scaleProblem() refuses.
double scaleFromReading(double measured) { return measured > 0 ? kCalibrationRuler / measured : 0; }

DocPoint parseOffset(std::string_view text)
{
    // The split is at the first comma, so in "1,2,3" the second part is "2,3" and fails to parse.
    const auto comma = text.find(',');
    double x = 0, y = 0;
    if (comma == std::string_view::npos || !parseNumber(text.substr(0, comma), x) ||
        !parseNumber(text.substr(comma + 1), y))
        throw Error("The offset \"" + std::string(text) + "\" is not X,Y in millimetres");
    const DocPoint offset{float(x), float(y)};
    if (auto problem = offsetProblem(offset))
        throw Error(*problem);
    return offset;
}

void applyCalibration(SheetPicture &picture, DocPoint offset, double scale)
{
    // With scale 1.01 and shift -0.5, x = 100 lands at 100.5. Boxes go through by their corners,
    // so their sizes scale too; line widths and the sheet's own width and height stay as they are.
    const auto at = [&](DocPoint p) { return DocPoint{float(p.x * scale + offset.x), float(p.y * scale + offset.y)}; };
    const auto box = [&](DocRect r) {
        const DocPoint a = at({r.left, r.top}), b = at({r.right, r.bottom});
        return DocRect{a.x, a.y, b.x, b.y};
    };
    for (SheetPicture::Placement &card : picture.cards)
        card.box = box(card.box);
    for (SheetPicture::Line &line : picture.lines) {
        line.from = at(line.from);
        line.to = at(line.to);
    }
    for (SheetPicture::Frame &frame : picture.frames)
        frame.rect = box(frame.rect);
}

AffineTransform::Matrix calibrationMatrix(const PrinterCalibration &calibration, int side, double pxPerMm,
                                          DocPoint printableOrigin)
{
    // To the paper's corner, scaled there, shifted, and back into the printable area.
    const DocPoint offset = calibration.offset(side % 2);
    // A pixel p lies at p + origin on the paper, so the result is s * (p + origin) + shift -
    // origin, which leaves (s - 1) * origin in dx and dy. With s = 1.01, an origin of 100 pixels
    // and a shift of 0.5 mm at 20 pixels per mm, dx is 10 + 1 = 11.
    const double s = calibration.scale;
    AffineTransform::Matrix m;
    m.m11 = s;
    m.m22 = s;
    m.dx = offset.x * pxPerMm + (s - 1) * printableOrigin.x;
    m.dy = offset.y * pxPerMm + (s - 1) * printableOrigin.y;
    return m;
}

SheetPicture calibrationSheet(SheetSize paper, int side, float dpm)
{
    SheetPicture sheet;
    sheet.width = paper.width;
    sheet.height = paper.height;
    sheet.dpm = dpm;
    const Color black = rgbColor(0, 0, 0);
    const Color blue = rgbColor(0, 70, 200);
    const float fine = 0.1f, bold = 0.2f;
    const float inset = float(kCrosshairInset);
    const auto line = [&](DocPoint a, DocPoint b, float width, Color color) {
        sheet.lines.push_back({a, b, width, color});
    };
    // A crosshair with a ruler from it to each of the two edges it is read against:
    // a tick every millimetre, longer every five, longest every ten.
    const auto crosshair = [&](DocPoint c, float dx, float dy) {
        line({c.x - 8, c.y}, {c.x + 8, c.y}, fine, black);
        line({c.x, c.y - 8}, {c.x, c.y + 8}, fine, black);
        sheet.frames.push_back({{c.x - 3, c.y - 3, c.x + 3, c.y + 3}, fine, black});
        for (int mm = 0; mm <= int(inset); ++mm) {
            const float len = mm % 10 == 0 ? 4.0f : mm % 5 == 0 ? 2.5f : 1.5f;
            // dx and dy are signs that point from the edge into the paper, so subtracting them
            // walks from the crosshair towards the edge.
            const float xe = c.x - dx * float(mm), ye = c.y - dy * float(mm);
            // On paper narrower than the inset the right-hand crosshairs have a negative x; ticks
            // that fall off the paper are left out.
            if (xe >= 0 && xe <= paper.width)
                line({xe, c.y + 10}, {xe, c.y + 10 + len}, fine, blue);
            if (ye >= 0 && ye <= paper.height)
                line({c.x + 10, ye}, {c.x + 10 + len, ye}, fine, blue);
        }
        // The rulers run to the paper's edge and no further.
        line({c.x, c.y + 10}, {c.x - dx * inset, c.y + 10}, fine, blue);
        line({c.x + 10, c.y}, {c.x + 10, c.y - dy * inset}, fine, blue);
    };
    crosshair({inset, inset}, 1, 1);
    crosshair({paper.width - inset, inset}, -1, 1);
    crosshair({inset, paper.height - inset}, 1, -1);
    crosshair({paper.width - inset, paper.height - inset}, -1, -1);
    // The long ruler: from the first crosshair to the right, kCalibrationRuler long.
    const float y = inset + 30, x0 = inset, ruler = float(kCalibrationRuler);
    // The ruler needs 20 + 150 = 170 mm of width, so an A4 portrait sheet (210 mm) gets it and an
    // A5 one (148 mm) does not.
    if (x0 + ruler <= paper.width) {
        line({x0, y}, {x0 + ruler, y}, fine, black);
        for (int mm = 0; mm <= int(ruler); ++mm)
            line({x0 + float(mm), y},
                 {x0 + float(mm), y + (mm % 10 == 0  ? 5.0f
                                       : mm % 5 == 0 ? 3.0f
                                                     : 1.5f)},
                 fine, black);
    }
    // The back side is told apart by a frame round its first crosshair.
    if (side == 1)
        sheet.frames.push_back({{inset - 6, inset - 6, inset + 6, inset + 6}, bold, black});
    return sheet;
}

} // namespace vellora::print

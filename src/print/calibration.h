#pragma once

#include "base/geometry.h"
#include "gfx/transform.h"
#include "print/sheet_layout.h"
#include "print/sheet_render.h"

#include <optional>
#include <string>
#include <string_view>

namespace vellora::print {

// How far one printer misplaces what it prints: a shift of the front and of the back side
// in millimetres (positive moves the print right and down) and a scale for both.
struct PrinterCalibration {
    DocPoint front{0, 0};
    DocPoint back{0, 0};
    double scale = 1;

    [[nodiscard]] bool isIdentity() const { return front == DocPoint{0, 0} && back == DocPoint{0, 0} && scale == 1; }
    [[nodiscard]] DocPoint offset(int side) const { return side == 1 ? back : front; }
    friend bool operator==(const PrinterCalibration &, const PrinterCalibration &) = default;
};

// Larger shifts or scales are a misreading, not a printer.
inline constexpr double kMaxCalibrationOffset = 10; // millimetres
inline constexpr double kMaxCalibrationScaleError = 0.02;

// Where the calibration sheet draws its crosshairs: this far from the top and left edges of
// each side. Its long ruler is kCalibrationRuler millimetres from the first crosshair.
inline constexpr double kCrosshairInset = 20;
inline constexpr double kCalibrationRuler = 150;

// The message that refuses an offset or a scale, or nothing when it is in range.
[[nodiscard]] std::optional<std::string> offsetProblem(DocPoint offset);
[[nodiscard]] std::optional<std::string> scaleProblem(double scale);
[[nodiscard]] std::optional<std::string> calibrationProblem(const PrinterCalibration &calibration);

// From what the user read off a printed calibration side: the crosshair's distance from
// the left and the top edge gives the shift that brings it back to where it belongs.
[[nodiscard]] DocPoint offsetFromReading(double fromLeft, double fromTop);
// The long ruler measured at `measured` millimetres gives the scale that corrects it.
[[nodiscard]] double scaleFromReading(double measured);

// "X,Y" in millimetres, e.g. "-0.5,1.25"; throws Error with a message for anything else or
// a value out of range.
[[nodiscard]] DocPoint parseOffset(std::string_view text);

// Moves and scales everything on a sheet for a printer: the scale about the top-left
// corner of the paper, then the shift.
void applyCalibration(SheetPicture &picture, DocPoint offset, double scale = 1);

// The same correction for a printer that takes pixels of its printable area, which starts
// `printableOrigin` device pixels into the paper: the matrix from the pixels a page is
// output in to the pixels that reach the paper, for side `side` (even front, odd back) at
// pxPerMm device pixels per millimetre. Every printed page goes through it.
[[nodiscard]] AffineTransform::Matrix calibrationMatrix(const PrinterCalibration &calibration, int side,
                                                        double pxPerMm, DocPoint printableOrigin);

// One side of the calibration sheet for a paper (side 0 front, 1 back): a crosshair near
// each corner with fine rulers along the edges it is read against, and a long ruler.
[[nodiscard]] SheetPicture calibrationSheet(SheetSize paper, int side, float dpm);

} // namespace vellora::print

// The shipped clip-art, drawn by code into metafiles: contact icons, ornaments, corners,
// frames, dividers and logo marks.
#include "app/clipart_library.h"

#include "app/metafile_writer.h"
#include "metafile/metafile.h"
#include "metafile/metafile_player.h"
#include "model/resources/regular_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace vellora {

namespace {

using P = LogicalPoint;
constexpr double kPi = std::numbers::pi;

// Palette of the pieces.
constexpr std::uint32_t kInk = colorRef(38, 50, 72);     // dark slate
constexpr std::uint32_t kAccent = colorRef(214, 92, 48); // terracotta
constexpr std::uint32_t kTeal = colorRef(32, 128, 128);
constexpr std::uint32_t kGold = colorRef(196, 152, 52);
constexpr std::uint32_t kLeaf = colorRef(74, 140, 60);
constexpr std::uint32_t kWhite = colorRef(255, 255, 255);

// Bits to be combined into a pen style. The round join is zero, so a style of 0 passed to stroke()
// also gives round joins.
constexpr std::uint32_t kJoinRound = 0x0000, kJoinMiter = 0x2000, kGeometric = 0x00010000;

// Both canvases keep the same scale across and down (20:20 to 1000:1000, and 60:6 to 1000:100), so
// a circle in drawing units stays round.
EmfWriter square() { return EmfWriter(20, 20, 1000, 1000); }
EmfWriter strip() { return EmfWriter(60, 6, 1000, 100); }

// Sets the state for the shapes that follow, until the next call changes it. The null pen is
// selected too, since a pen left over from stroke() would otherwise outline them.
void fill(EmfWriter &w, std::uint32_t color)
{
    w.selectObject(w.createBrush(0, color));
    w.selectStock(8);
}

// The counterpart of fill(): the null brush keeps closed shapes hollow, so a ring or frame does
// not paint over what lies inside it.
void stroke(EmfWriter &w, std::int32_t width, std::uint32_t color, std::uint32_t style = 0)
{
    w.selectObject(w.createPen(kGeometric | style, width, color));
    w.selectStock(5);
}

// Selects both tools, so that one shape call paints the inside and the outline. The outline is
// centred on the edge, and half its width lies outside the given coordinates.
void fillAndStroke(EmfWriter &w, std::uint32_t fillColor, std::int32_t width, std::uint32_t penColor)
{
    w.selectObject(w.createBrush(0, fillColor));
    w.selectObject(w.createPen(kGeometric | kJoinRound, width, penColor));
}

// Corners at equal angles, the first at the given rotation in radians. As y grows downwards,
// angles run clockwise: centre 500, radius 460, n 6 and rotation pi/6 start at (898, 730).
// Rounding avoids the bias that truncation would give.
std::vector<P> regular(double cx, double cy, double r, int n, double rotation)
{
    std::vector<P> pts;
    for (int i = 0; i < n; ++i) {
        const double a = rotation + 2 * kPi * i / n;
        pts.push_back(
            {std::int32_t(std::lround(cx + r * std::cos(a))), std::int32_t(std::lround(cy + r * std::sin(a)))});
    }
    return pts;
}

// Gives 2n points, alternating between the outer and inner radius and starting with a tip. With n
// 5 the step is 36 degrees, so tips are 72 degrees apart.
std::vector<P> star(double cx, double cy, double outer, double inner, int n, double rotation)
{
    std::vector<P> pts;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = rotation + kPi * i / n, r = i % 2 ? inner : outer;
        pts.push_back(
            {std::int32_t(std::lround(cx + r * std::cos(a))), std::int32_t(std::lround(cy + r * std::sin(a)))});
    }
    return pts;
}

// Turns what follows about (cx, cy) by the angle in degrees.
void rotateAbout(EmfWriter &w, double cx, double cy, double degrees)
{
    // The last two terms are the shift that keeps (cx, cy) in place. For 90 degrees about (500,
    // 500) the shift is (1000, 0), and the point (500, 60) moves to (940, 500). The call replaces
    // the current transform, so angles do not add up from call to call.
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    w.setWorldTransform(float(c), float(s), float(-s), float(c), float(cx - cx * c + cy * s),
                        float(cy - cx * s - cy * c));
}

// Returns to plain coordinates; needed when shapes that must not turn follow a rotateAbout().
void resetTransform(EmfWriter &w) { w.modifyWorldTransform(1, 0, 0, 1, 0, 0, 1); }

// ---- Contact icons ------------------------------------------------------------------------------

std::vector<std::uint8_t> telephone()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.ellipse(40, 40, 960, 960);
    fill(w, kWhite);
    // Stays in force to the end of the piece, so handset, body and dial all tilt together around
    // the middle of the disc.
    rotateAbout(w, 500, 500, -40);
    // Collected as a path because the outline mixes curves and straight lines that have to be
    // filled as one shape.
    w.beginPath();
    w.moveTo(300, 330);
    w.polyBezierTo({{330, 250}, {670, 250}, {700, 330}});
    w.lineTo(700, 430);
    w.lineTo(600, 430);
    w.lineTo(590, 370);
    w.polyBezierTo({{530, 350}, {470, 350}, {410, 370}});
    w.lineTo(400, 430);
    w.lineTo(300, 430);
    w.closeFigure();
    w.endPath();
    w.fillPath();
    w.roundRect(330, 460, 670, 720, 80, 80);
    fill(w, kInk);
    w.ellipse(440, 530, 560, 650);
    return w.finish();
}

std::vector<std::uint8_t> mobile()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.roundRect(280, 40, 720, 960, 140, 140);
    // The light parts are painted over the dark body, so the body has to come first.
    fill(w, kWhite);
    w.rectangle(320, 150, 680, 800);
    w.ellipse(460, 840, 540, 920);
    w.roundRect(440, 80, 560, 110, 30, 30);
    return w.finish();
}

std::vector<std::uint8_t> email()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.roundRect(60, 200, 940, 800, 60, 60);
    stroke(w, 50, kWhite, kJoinMiter);
    w.polyline({{100, 250}, {500, 560}, {900, 250}});
    // These lines end on the slanting flap, which passes x 380 at about y 467; moving the flap
    // means moving their ends too.
    w.polyline({{100, 760}, {380, 470}});
    w.polyline({{900, 760}, {620, 470}});
    return w.finish();
}

std::vector<std::uint8_t> web()
{
    EmfWriter w = square();
    fillAndStroke(w, kTeal, 40, kInk);
    w.ellipse(60, 60, 940, 940);
    // Switches to a hollow brush, without which the inner ellipse would cover the globe's fill.
    stroke(w, 30, kWhite);
    w.ellipse(300, 80, 700, 920);
    w.moveTo(500, 80);
    w.lineTo(500, 920);
    w.moveTo(80, 500);
    w.lineTo(920, 500);
    w.arc(60, -300, 940, 400, {940, 300}, {60, 300});
    w.arc(60, 600, 940, 1300, {60, 700}, {940, 700});
    return w.finish();
}

std::vector<std::uint8_t> location()
{
    EmfWriter w = square();
    fill(w, kAccent);
    w.beginPath();
    w.moveTo(500, 960);
    // Four curves run from the tip at (500, 960) round to the same tip. Each starts where the one
    // before ended, so a changed end point also bends the next curve.
    w.polyBezierTo({{380, 760}, {170, 600}, {170, 380}});
    w.polyBezierTo({{170, 160}, {330, 40}, {500, 40}});
    w.polyBezierTo({{670, 40}, {830, 160}, {830, 380}});
    w.polyBezierTo({{830, 600}, {620, 760}, {500, 960}});
    w.closeFigure();
    w.endPath();
    w.fillPath();
    fill(w, kWhite);
    w.ellipse(370, 250, 630, 510);
    return w.finish();
}

std::vector<std::uint8_t> fax()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.roundRect(80, 380, 920, 860, 80, 80);
    fill(w, kWhite);
    // Painted after the body so that the sheet covers its upper edge from 380 to 460 and seems to
    // stick out of the machine.
    w.rectangle(250, 120, 750, 460);
    fill(w, kInk);
    // Four text lines at y 190, 250, 310 and 370; the last ends at 395, still inside the paper.
    for (int y = 190; y <= 370; y += 60)
        w.rectangle(310, y, 690, y + 25);
    fill(w, kWhite);
    w.rectangle(250, 720, 750, 780);
    w.ellipse(780, 480, 850, 550);
    return w.finish();
}

std::vector<std::uint8_t> home()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.polygon({{500, 80}, {940, 480}, {830, 480}, {830, 920}, {170, 920}, {170, 480}, {60, 480}});
    fill(w, kWhite);
    // The door shares the wall's lower edge at 920, so no dark strip remains beneath it.
    w.rectangle(420, 620, 580, 920);
    w.rectangle(260, 560, 360, 660);
    w.rectangle(640, 560, 740, 660);
    return w.finish();
}

std::vector<std::uint8_t> clock()
{
    EmfWriter w = square();
    fillAndStroke(w, kWhite, 70, kInk);
    w.ellipse(70, 70, 930, 930);
    fill(w, kInk);
    for (int i = 0; i < 12; ++i) {
        // Starts at three o'clock and goes clockwise: i = 0 lies at (850, 500) and i = 3 at (500,
        // 850). The marks reach out to radius 372, clear of the rim, whose inner edge is at 395.
        const double a = 2 * kPi * i / 12;
        const int x = int(500 + 350 * std::cos(a)), y = int(500 + 350 * std::sin(a));
        w.ellipse(x - 22, y - 22, x + 22, y + 22);
    }
    stroke(w, 60, kInk);
    // Both hands are one polyline bending at the centre, so the pen's round join closes the hub.
    w.polyline({{500, 230}, {500, 500}, {690, 600}});
    return w.finish();
}

std::vector<std::uint8_t> person()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.ellipse(330, 80, 670, 420);
    // The ellipse reaches far below the canvas, but the chord runs anticlockwise from right to
    // left over the top and closes at y 900, which leaves just the shoulders.
    w.chord(140, 480, 860, 1320, {860, 900}, {140, 900});
    return w.finish();
}

std::vector<std::uint8_t> company()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.rectangle(220, 60, 780, 940);
    fill(w, kWhite);
    // Windows are 90 units square. The last row ends at 780, above the door that begins at 820,
    // and a sixth row would run into it.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            w.rectangle(290 + col * 150, 130 + row * 140, 380 + col * 150, 220 + row * 140);
    w.rectangle(440, 820, 560, 940);
    return w.finish();
}

std::vector<std::uint8_t> chat()
{
    EmfWriter w = square();
    fill(w, kTeal);
    w.roundRect(60, 120, 940, 720, 200, 200);
    // The tail begins at 680 and 700, above the bubble's lower edge at 720; this overlap avoids a
    // gap between the two.
    w.polygon({{240, 680}, {220, 900}, {460, 700}});
    fill(w, kWhite);
    for (int x : {300, 500, 700})
        w.ellipse(x - 55, 365, x + 55, 475);
    return w.finish();
}

// ---- Ornaments ----------------------------------------------------------------------------------

std::vector<std::uint8_t> starburst()
{
    EmfWriter w = square();
    fill(w, kGold);
    // Sixteen tips need 32 points; the disc drawn next has radius 200 and stays within the inner
    // radius of 330.
    w.polygon(star(500, 500, 480, 330, 16, 0));
    fill(w, kAccent);
    w.ellipse(300, 300, 700, 700);
    return w.finish();
}

std::vector<std::uint8_t> flourish()
{
    EmfWriter w(40, 20, 1000, 500);
    stroke(w, 28, kInk);
    // The left and right curves mirror each other about x 500, so x 380 pairs with 620. A change
    // on one side needs its partner changed as well.
    w.polyBezier({{500, 250}, {380, 60}, {120, 120}, {160, 260}});
    w.polyBezier({{160, 260}, {190, 360}, {330, 340}, {300, 250}});
    w.polyBezier({{500, 250}, {620, 60}, {880, 120}, {840, 260}});
    w.polyBezier({{840, 260}, {810, 360}, {670, 340}, {700, 250}});
    w.polyBezier({{500, 250}, {420, 400}, {260, 430}, {80, 400}});
    w.polyBezier({{500, 250}, {580, 400}, {740, 430}, {920, 400}});
    fill(w, kInk);
    // Covers the point (500, 250), where four of the curves meet.
    w.polygon({{500, 180}, {540, 250}, {500, 320}, {460, 250}});
    return w.finish();
}

std::vector<std::uint8_t> lozenge()
{
    EmfWriter w = square();
    fill(w, kTeal);
    w.polygon({{500, 40}, {900, 500}, {500, 960}, {100, 500}});
    // The ring comes from painting a white shape over the larger one, so the gap is opaque white
    // and not a hole.
    fill(w, kWhite);
    w.polygon({{500, 200}, {760, 500}, {500, 800}, {240, 500}});
    fill(w, kTeal);
    w.polygon({{500, 330}, {650, 500}, {500, 670}, {350, 500}});
    return w.finish();
}

std::vector<std::uint8_t> leaf()
{
    EmfWriter w = square();
    fill(w, kLeaf);
    w.beginPath();
    w.moveTo(120, 880);
    w.polyBezierTo({{100, 400}, {400, 100}, {900, 100}});
    w.polyBezierTo({{900, 600}, {600, 900}, {120, 880}});
    w.closeFigure();
    w.endPath();
    w.fillPath();
    stroke(w, 24, kWhite);
    // The vein starts at the stalk and ends at (820, 180), short of the leaf's tip at (900, 100).
    w.polyBezier({{120, 880}, {350, 620}, {600, 380}, {820, 180}});
    return w.finish();
}

std::vector<std::uint8_t> rosette()
{
    EmfWriter w = square();
    fill(w, kAccent);
    for (int i = 0; i < 8; ++i) {
        // The same upright petal is drawn eight times, each with its full angle, since every call
        // replaces the last transform. The petals meet in the centre, where the gold disc hides
        // the overlap.
        rotateAbout(w, 500, 500, i * 45.0);
        w.ellipse(420, 60, 580, 500);
    }
    resetTransform(w);
    fill(w, kGold);
    w.ellipse(380, 380, 620, 620);
    return w.finish();
}

std::vector<std::uint8_t> heart()
{
    EmfWriter w = square();
    fill(w, kAccent);
    w.beginPath();
    w.moveTo(500, 900);
    w.polyBezierTo({{200, 700}, {40, 500}, {80, 300}});
    // The two middle curves meet in the notch at (500, 270). The right half repeats the left in
    // reverse order with x mirrored about 500.
    w.polyBezierTo({{120, 100}, {420, 60}, {500, 270}});
    w.polyBezierTo({{580, 60}, {880, 100}, {920, 300}});
    w.polyBezierTo({{960, 500}, {800, 700}, {500, 900}});
    w.closeFigure();
    w.endPath();
    w.fillPath();
    return w.finish();
}

std::vector<std::uint8_t> sun()
{
    EmfWriter w = square();
    fill(w, kGold);
    for (int i = 0; i < 12; ++i) {
        rotateAbout(w, 500, 500, i * 30.0);
        // The rays point inwards: the wide base is at the rim and the tip at y 200, which leaves
        // 30 units to the disc's top at 230.
        w.polygon({{460, 40}, {540, 40}, {500, 200}});
    }
    resetTransform(w);
    w.ellipse(230, 230, 770, 770);
    return w.finish();
}

std::vector<std::uint8_t> snowflake()
{
    EmfWriter w = square();
    stroke(w, 45, kTeal);
    for (int i = 0; i < 6; ++i) {
        // Each arm is drawn upright from the centre with its barbs and then turned by the
        // transform, so editing one arm changes all six.
        rotateAbout(w, 500, 500, i * 60.0);
        w.moveTo(500, 500);
        w.lineTo(500, 60);
        w.polyline({{400, 160}, {500, 260}, {600, 160}});
        w.polyline({{420, 330}, {500, 400}, {580, 330}});
    }
    return w.finish();
}

// ---- Corners (drawn as the top-left corner) ------------------------------------------------------

std::vector<std::uint8_t> cornerBracket()
{
    EmfWriter w = square();
    // A mitred join keeps the outer corner square. The line is 60 wide and centred on 60, so it
    // covers 30 to 90 and stays inside the canvas.
    stroke(w, 60, kInk, kJoinMiter);
    w.polyline({{60, 900}, {60, 60}, {900, 60}});
    stroke(w, 20, kInk, kJoinMiter);
    w.polyline({{160, 700}, {160, 160}, {700, 160}});
    return w.finish();
}

std::vector<std::uint8_t> cornerFan()
{
    EmfWriter w = square();
    const std::uint32_t colors[] = {kAccent, kGold, kTeal};
    for (int i = 0; i < 3; ++i) {
        fill(w, colors[i]);
        // Radii 940, 660 and 380, the largest first, because a later sector covers part of the
        // earlier one.
        const int r = 940 - i * 280;
        // The circle is centred on the canvas corner; the arc from straight down to straight right
        // keeps the quarter that lies inside.
        w.pie(-r, -r, r, r, {0, r}, {r, 0});
    }
    return w.finish();
}

std::vector<std::uint8_t> cornerCurl()
{
    EmfWriter w = square();
    stroke(w, 30, kInk);
    w.polyBezier({{40, 960}, {40, 300}, {300, 40}, {960, 40}});
    w.polyBezier({{40, 500}, {100, 250}, {250, 100}, {500, 40}});
    w.polyBezier({{300, 300}, {220, 220}, {360, 140}, {420, 220}});
    fill(w, kInk);
    // This dot is centred on (310, 310) with radius 40 and covers the start of the small curl at
    // (300, 300).
    w.ellipse(270, 270, 350, 350);
    return w.finish();
}

std::vector<std::uint8_t> cornerTriangle()
{
    EmfWriter w = square();
    fill(w, kTeal);
    w.polygon({{0, 0}, {1000, 0}, {0, 1000}});
    fill(w, kGold);
    // Lies over the larger triangle with the same right angle, so a diagonal band of teal remains.
    w.polygon({{0, 0}, {600, 0}, {0, 600}});
    return w.finish();
}

std::vector<std::uint8_t> cornerDouble()
{
    EmfWriter w = square();
    stroke(w, 24, kGold, kJoinMiter);
    w.polyline({{40, 960}, {40, 40}, {960, 40}});
    w.polyline({{110, 960}, {110, 110}, {960, 110}});
    fill(w, kGold);
    // The left and top points of the diamond sit on the inner line at 110, so the two have to move
    // together.
    w.polygon({{110, 180}, {180, 110}, {250, 180}, {180, 250}});
    return w.finish();
}

std::vector<std::uint8_t> cornerDots()
{
    EmfWriter w = square();
    fill(w, kAccent);
    for (int i = 0; i < 7; ++i) {
        // The dots shrink from radius 60 to 24 while moving outwards from 80 to 860.
        const int r = 60 - i * 6, d = 80 + i * 130;
        w.ellipse(d - r, 80 - r, d + r, 80 + r);
        // For i = 0 both rows share the corner dot, so it is drawn once.
        if (i > 0)
            w.ellipse(80 - r, d - r, 80 + r, d + r);
    }
    return w.finish();
}

// ---- Frames -------------------------------------------------------------------------------------

EmfWriter frameCanvas() { return EmfWriter(30, 20, 1500, 1000); }

std::vector<std::uint8_t> frameDouble()
{
    EmfWriter w = frameCanvas();
    stroke(w, 30, kInk, kJoinMiter);
    // Half of the pen's width falls outside the rectangle: the line covers 15 to 45, so a wider
    // pen needs a larger inset to stay on the canvas.
    w.rectangle(30, 30, 1470, 970);
    stroke(w, 12, kInk, kJoinMiter);
    w.rectangle(80, 80, 1420, 920);
    return w.finish();
}

std::vector<std::uint8_t> frameRounded()
{
    EmfWriter w = frameCanvas();
    stroke(w, 40, kTeal);
    w.roundRect(30, 30, 1470, 970, 200, 200);
    return w.finish();
}

std::vector<std::uint8_t> frameDashed()
{
    EmfWriter w = frameCanvas();
    w.selectObject(w.createPen(1, 0, kAccent)); // the thinnest dashed line
    // This pen is chosen without stroke(), so the hollow brush must be selected here, or the
    // rectangle would be filled with the current one.
    w.selectStock(5);
    w.rectangle(20, 20, 1480, 980);
    stroke(w, 20, kAccent, kJoinMiter);
    w.rectangle(70, 70, 1430, 930);
    return w.finish();
}

std::vector<std::uint8_t> frameCornerDots()
{
    EmfWriter w = frameCanvas();
    stroke(w, 16, kInk, kJoinMiter);
    w.rectangle(60, 60, 1440, 940);
    fill(w, kGold);
    // Drawn after the rectangle so that the discs cover its corners.
    for (const P c : {P{60, 60}, P{1440, 60}, P{60, 940}, P{1440, 940}})
        w.ellipse(c.x - 50, c.y - 50, c.x + 50, c.y + 50);
    return w.finish();
}

std::vector<std::uint8_t> frameOval()
{
    EmfWriter w = frameCanvas();
    stroke(w, 50, kGold);
    w.ellipse(40, 40, 1460, 960);
    stroke(w, 14, kGold);
    // The inner line keeps 70 units from the outer ellipse on every side, and the hollow brush
    // leaves the picture area open.
    w.ellipse(110, 110, 1390, 890);
    return w.finish();
}

std::vector<std::uint8_t> frameHatched()
{
    EmfWriter w = frameCanvas();
    // A transparent background mode leaves the spaces between the hatch lines unpainted.
    w.setBkMode(1);
    // Alternate filling makes the inner rectangle a hole. Both outlines run in the same direction,
    // so winding mode would hatch the middle as well.
    w.setPolyFillMode(1);
    w.selectObject(w.createBrush(2, kInk, 5)); // diagonal cross
    w.selectObject(w.createPen(0, 0, kInk));
    w.polyPolygon({{{10, 10}, {1490, 10}, {1490, 990}, {10, 990}}, {{110, 110}, {1390, 110}, {1390, 890}, {110, 890}}});
    return w.finish();
}

// ---- Dividers -----------------------------------------------------------------------------------

std::vector<std::uint8_t> dividerDiamond()
{
    EmfWriter w = strip();
    stroke(w, 8, kInk);
    // The lines stop at 420 and resume at 580, 20 units away from the diamond's points at 440 and
    // 560.
    w.moveTo(20, 50);
    w.lineTo(420, 50);
    w.moveTo(580, 50);
    w.lineTo(980, 50);
    fill(w, kAccent);
    w.polygon({{500, 10}, {560, 50}, {500, 90}, {440, 50}});
    return w.finish();
}

std::vector<std::uint8_t> dividerDots()
{
    // A Windows metafile: the clip-art comes in both kinds.
    WmfWriter w(1000, 100, 4233); // 60 x 6 mm
    // Created objects are known by the numbers returned here and take effect once selected; the
    // pen's null style stops the dots from being outlined.
    const std::uint16_t brush = w.createBrush(0, kTeal);
    const std::uint16_t pen = w.createPen(5, 0, 0);
    w.selectObject(brush);
    w.selectObject(pen);
    for (int i = 0; i < 13; ++i) {
        // Thirteen dots from x 40 to 952. Even positions get the larger radius, and because the
        // count is odd the row begins and ends with a large dot.
        const int x = 40 + i * 76, r = (i % 2) ? 14 : 24;
        // Coordinates in a Windows metafile are 16-bit, hence the narrowing; all values here lie
        // between 16 and 976.
        w.ellipse(std::int16_t(x - r), std::int16_t(50 - r), std::int16_t(x + r), std::int16_t(50 + r));
    }
    return w.finish();
}

std::vector<std::uint8_t> dividerWave()
{
    EmfWriter w = strip();
    stroke(w, 10, kTeal);
    // A Bezier list needs one start point and three more per curve: 1 + 8 * 3 = 25 points.
    std::vector<P> pts{{0, 50}};
    for (int i = 0; i < 8; ++i) {
        const int x = i * 125;
        // Even arches go up and odd ones down. The controls at y 5 pull the curve up to about y
        // 16, and each arch ends on the middle line, the last at x 1000.
        pts.push_back({x + 40, i % 2 ? 95 : 5});
        pts.push_back({x + 85, i % 2 ? 95 : 5});
        pts.push_back({x + 125, 50});
    }
    w.polyBezier(pts);
    return w.finish();
}

std::vector<std::uint8_t> dividerDouble()
{
    WmfWriter w(1000, 100, 4233);
    const std::uint16_t brush = w.createBrush(0, kInk);
    const std::uint16_t pen = w.createPen(5, 0, 0);
    w.selectObject(brush);
    w.selectObject(pen);
    w.rectangle(0, 30, 1000, 40);
    w.rectangle(0, 60, 1000, 70);
    // Spans y 20 to 80, across both bars, and so ties them together in the middle.
    w.polygon({{480, 50}, {500, 20}, {520, 50}, {500, 80}});
    return w.finish();
}

std::vector<std::uint8_t> dividerDashDot()
{
    EmfWriter w = strip();
    // Lacks the geometric bit that stroke() adds, and the width is 0, so the line is as thin as
    // the device allows.
    w.selectObject(w.createPen(3, 0, kInk));
    w.moveTo(10, 50);
    w.lineTo(990, 50);
    return w.finish();
}

std::vector<std::uint8_t> dividerKnots()
{
    EmfWriter w = strip();
    stroke(w, 8, kGold);
    // The line's ends lie inside the outer knots, which span 10 to 70 and 930 to 990.
    w.moveTo(60, 50);
    w.lineTo(940, 50);
    // The white filling hides the line where it passes through a knot, so the knots are drawn
    // after it.
    fillAndStroke(w, kWhite, 8, kGold);
    for (int x : {40, 500, 960})
        w.ellipse(x - 30, 20, x + 30, 80);
    return w.finish();
}

// ---- Logo marks ---------------------------------------------------------------------------------

std::vector<std::uint8_t> logoRings()
{
    EmfWriter w = square();
    stroke(w, 60, kTeal);
    // The centres are 220 units apart and each radius is 200, so neighbouring rings cross; where
    // they do, the later colour lies on top.
    w.ellipse(80, 300, 480, 700);
    stroke(w, 60, kAccent);
    w.ellipse(300, 300, 700, 700);
    stroke(w, 60, kGold);
    w.ellipse(520, 300, 920, 700);
    return w.finish();
}

std::vector<std::uint8_t> logoHexagon()
{
    EmfWriter w = square();
    fill(w, kInk);
    // A rotation of 30 degrees puts corners at the top and bottom. The white hexagon below uses
    // rotation 0 and has its corners at left and right.
    w.polygon(regular(500, 500, 460, 6, kPi / 6));
    fill(w, kTeal);
    w.polygon(regular(500, 500, 300, 6, kPi / 6));
    fill(w, kWhite);
    w.polygon(regular(500, 500, 130, 6, 0));
    return w.finish();
}

std::vector<std::uint8_t> logoTriangle()
{
    EmfWriter w = square();
    w.setPolyFillMode(1);
    fill(w, kAccent);
    // The inner triangle points down and becomes a hole under alternate filling. Its radius of 200
    // must stay below 230, the distance from the centre to the outer edges, or its corners would
    // break through the sides.
    w.polyPolygon({regular(500, 560, 460, 3, -kPi / 2), regular(500, 560, 200, 3, kPi / 2)});
    return w.finish();
}

std::vector<std::uint8_t> logoLeafCircle()
{
    EmfWriter w = square();
    fill(w, kLeaf);
    w.ellipse(40, 40, 960, 960);
    fill(w, kWhite);
    // The leaf goes from (280, 740) to its tip and back as two curves, painted in white over the
    // green disc.
    w.beginPath();
    w.moveTo(280, 740);
    w.polyBezierTo({{260, 420}, {480, 240}, {760, 240}});
    w.polyBezierTo({{760, 560}, {560, 760}, {280, 740}});
    w.closeFigure();
    w.endPath();
    w.fillPath();
    return w.finish();
}

std::vector<std::uint8_t> logoMonogram()
{
    EmfWriter w = square();
    fill(w, kInk);
    w.roundRect(60, 60, 940, 940, 220, 220);
    fill(w, kGold);
    // The gold chord is the upper half of a circle of radius 300. The pie below takes its two
    // directions the other way round and so gives the lower half, with radius 200.
    w.chord(200, 200, 800, 800, {800, 500}, {200, 500});
    fill(w, kWhite);
    w.pie(300, 300, 700, 700, {200, 500}, {800, 500});
    return w.finish();
}

std::vector<std::uint8_t> logoSwoosh()
{
    EmfWriter w = square();
    fill(w, kTeal);
    w.beginPath();
    w.moveTo(60, 640);
    w.polyBezierTo({{300, 860}, {700, 820}, {940, 260}});
    w.polyBezierTo({{640, 640}, {320, 700}, {60, 640}});
    w.closeFigure();
    w.endPath();
    // fill() has left the null pen selected, so this call adds no visible outline to the filled
    // shape.
    w.strokeAndFillPath();
    fill(w, kAccent);
    w.ellipse(600, 140, 780, 320);
    return w.finish();
}

std::vector<std::uint8_t> logoArcs()
{
    EmfWriter w = square();
    const std::uint32_t colors[] = {kInk, kTeal, kGold, kAccent};
    for (int i = 0; i < 4; ++i) {
        stroke(w, 70, colors[i]);
        // Radii 440, 340, 240 and 140 with a pen 70 wide leave 30 units between the bands.
        const int r = 440 - i * 100;
        // The last two points give directions from the centre, not ends on the curve. Each arc
        // runs anticlockwise over the top and stops slightly below the middle on both sides.
        w.arc(500 - r, 500 - r, 500 + r, 500 + r, {500 + r, 600}, {500 - r, 600});
    }
    return w.finish();
}

std::vector<std::uint8_t> logoMountain()
{
    EmfWriter w = square();
    fill(w, kGold);
    w.ellipse(580, 120, 820, 360);
    fill(w, kInk);
    w.polygon({{40, 880}, {360, 360}, {520, 600}, {660, 440}, {960, 880}});
    fill(w, kWhite);
    // The cap shares the peak at (360, 360), and its outer points lie close to the two slopes, so
    // it has to follow when the mountain is reshaped.
    w.polygon({{360, 360}, {430, 470}, {380, 440}, {330, 480}, {300, 460}});
    return w.finish();
}

std::vector<std::uint8_t> logoStar()
{
    EmfWriter w = square();
    fillAndStroke(w, kGold, 30, kInk);
    w.setPolyFillMode(2);
    // The rotation of minus 90 degrees puts the first tip straight up, at (500, 50).
    w.polygon(star(500, 520, 470, 190, 5, -kPi / 2));
    return w.finish();
}

} // namespace

const std::vector<ClipartPiece> &clipartPieces()
{
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid. It holds the drawing functions, not finished data. File names repeat between folders,
    // as with "triangle.emf", so a piece is identified by both; the extension must match the
    // writer its function uses.
    static const std::vector<ClipartPiece> pieces = {
        {"contact", "telephone.emf", telephone},
        {"contact", "mobile.emf", mobile},
        {"contact", "email.emf", email},
        {"contact", "web.emf", web},
        {"contact", "location.emf", location},
        {"contact", "fax.emf", fax},
        {"contact", "home.emf", home},
        {"contact", "clock.emf", clock},
        {"contact", "person.emf", person},
        {"contact", "company.emf", company},
        {"contact", "chat.emf", chat},
        {"ornaments", "starburst.emf", starburst},
        {"ornaments", "flourish.emf", flourish},
        {"ornaments", "lozenge.emf", lozenge},
        {"ornaments", "leaf.emf", leaf},
        {"ornaments", "rosette.emf", rosette},
        {"ornaments", "heart.emf", heart},
        {"ornaments", "sun.emf", sun},
        {"ornaments", "snowflake.emf", snowflake},
        {"corners", "bracket.emf", cornerBracket},
        {"corners", "fan.emf", cornerFan},
        {"corners", "curl.emf", cornerCurl},
        {"corners", "triangle.emf", cornerTriangle},
        {"corners", "double-line.emf", cornerDouble},
        {"corners", "dots.emf", cornerDots},
        {"frames", "double.emf", frameDouble},
        {"frames", "rounded.emf", frameRounded},
        {"frames", "dashed.emf", frameDashed},
        {"frames", "corner-dots.emf", frameCornerDots},
        {"frames", "oval.emf", frameOval},
        {"frames", "hatched.emf", frameHatched},
        {"dividers", "diamond.emf", dividerDiamond},
        {"dividers", "dots.wmf", dividerDots},
        {"dividers", "wave.emf", dividerWave},
        {"dividers", "double-line.wmf", dividerDouble},
        {"dividers", "dash-dot.emf", dividerDashDot},
        {"dividers", "knots.emf", dividerKnots},
        {"logos", "rings.emf", logoRings},
        {"logos", "hexagon.emf", logoHexagon},
        {"logos", "triangle.emf", logoTriangle},
        {"logos", "leaf-circle.emf", logoLeafCircle},
        {"logos", "monogram.emf", logoMonogram},
        {"logos", "swoosh.emf", logoSwoosh},
        {"logos", "arcs.emf", logoArcs},
        {"logos", "mountain.emf", logoMountain},
        {"logos", "star.emf", logoStar},
    };
    return pieces;
}

std::vector<std::string> clipartFiles(const std::string &folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    // A missing or unreadable folder sets the error code and ends the loop, so the result is then
    // an empty or partial list.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".emf" || ext == ".wmf"))
            files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting by full path makes the list repeatable and keeps
    // each folder's files together.
    std::sort(files.begin(), files.end());
    return files;
}

Bitmap32 renderClipartSheet(const std::vector<std::string> &files, double dpm)
{
    constexpr int kColumns = 8;
    constexpr double kCell = 20, kGap = 2;
    // Rounds up, so 9 files take 2 rows. At least one row is kept, so an empty list still gives a
    // blank sheet with a real height.
    const int rows = std::max(1, int((files.size() + kColumns - 1) / kColumns));
    // Eight cells of 20 with gaps of 2 around them make 178 units across; at 10 pixels per unit
    // that is 1780 pixels.
    const int w = int(std::lround((kColumns * (kCell + kGap) + kGap) * dpm));
    const int h = int(std::lround((rows * (kCell + kGap) + kGap) * dpm));
    Bitmap32 sheet(w, h, kWhite32);
    MetafilePlayer player;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        readRegularFile(files[i], bytes);
        const Metafile mf = Metafile::parse(bytes);
        const double cx = kGap + double(i % kColumns) * (kCell + kGap),
                     cy = kGap + double(i / kColumns) * (kCell + kGap);
        double pw = mf.widthPixels(), ph = mf.heightPixels();
        // A picture without a usable size is treated as square, which also avoids a division by
        // zero below.
        if (pw <= 0 || ph <= 0)
            pw = ph = 1;
        // Scales the longer side to the cell and keeps the proportions: 300 by 200 becomes 20 by
        // 13.3, and centring then leaves 3.3 above and below.
        const double k = kCell / std::max(pw, ph);
        const double left = (cx + (kCell - pw * k) / 2) * dpm, top = (cy + (kCell - ph * k) / 2) * dpm;
        player.play(mf, sheet, left, top, left + pw * k * dpm, top + ph * k * dpm);
    }
    return sheet;
}

} // namespace vellora

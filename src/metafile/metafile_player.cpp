// The drawing state of a played metafile: its mapping, its objects, saving and restoring.
#include "metafile/metafile_player.h"

#include "fonts/font_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vellora {

namespace {

// In an enhanced metafile a handle with this bit names a predefined object, and the remaining bits
// are its number.
constexpr std::uint32_t kStockBit = 0x80000000u;
// A file may name object slots up to this index; beyond it a handle is ignored.
constexpr std::uint32_t kMaxObjects = 65536;
// Bounds the memory that a file with endless save records can take; saveState() ignores saves
// beyond it.
constexpr std::size_t kMaxSavedStates = 1024;

bool finite(double v) { return std::isfinite(v); }

} // namespace

// ---- The player ---------------------------------------------------------------------------------

MetafilePlayer::MetafilePlayer() : m_fonts(std::make_unique<FontManager>()) {}
// Defined here because unique_ptr needs the complete FontManager type to destroy it.
MetafilePlayer::~MetafilePlayer() = default;

void MetafilePlayer::play(const Metafile &metafile, Bitmap32 &target, double left, double top, double right,
                          double bottom)
{
    // The negated comparisons also turn away NaN, which right <= left would let through.
    if (target.isEmpty() || !(right > left) || !(bottom > top))
        return;
    // Each call gets a canvas of its own, so no state or objects carry over from one playing to
    // the next; only the font manager is shared.
    MetafileCanvas canvas(metafile, target, left, top, right, bottom, *m_fonts);
    for (std::size_t i = 0; i < metafile.recordCount() && !canvas.finished(); ++i)
        playRecord(canvas, metafile.record(i));
}

void MetafilePlayer::playRecord(MetafileCanvas &canvas, const MetafileRecord &record) { canvas.play(record); }

// ---- The canvas ---------------------------------------------------------------------------------

MetafileCanvas::MetafileCanvas(const Metafile &metafile, Bitmap32 &target, double left, double top, double right,
                               double bottom, FontManager &fonts)
    : m_metafile(metafile), m_target(target), m_dest{left, top, right, bottom}, m_fonts(fonts)
{
    // The table has at least one slot and at most kMaxObjects, whatever the header claims. It can
    // still grow in storeObject().
    m_objects.resize(std::min<std::uint32_t>(std::max<std::uint32_t>(metafile.handleCount(), 1), kMaxObjects));
    const double destW = right - left;
    if (metafile.kind() == MetafileKind::Wmf) {
        const Metafile::Frame &b = metafile.bounds();
        m_state.windowOrg = {b.left, b.top};
        m_state.windowExt = {b.right - b.left, b.bottom - b.top};
        // The extents are divisors below, so an empty one becomes 1.
        if (m_state.windowExt.x == 0)
            m_state.windowExt.x = 1;
        if (m_state.windowExt.y == 0)
            m_state.windowExt.y = 1;
        const double perLogical = destW / std::abs(m_state.windowExt.x);
        // With a known unit the scale is target pixels per 1/96 inch: 1440 units across 192 pixels
        // at 1440 units per inch give 192 / 1440 * 1440 / 96 = 2.
        m_refScale = metafile.unitsPerInch() > 0 ? perLogical * metafile.unitsPerInch() / 96.0 : perLogical;
    } else {
        const Metafile::Frame &f = metafile.frame();
        const double fw = f.right - f.left;
        // The frame is in hundredths of a millimetre. On a device of 320 mm and 1280 pixels one
        // pixel is 25 of them, so a frame 10000 wide drawn 400 pixels wide gives 25 * 400 / 10000
        // = 1 target pixel per device pixel.
        if (fw > 0)
            m_refScale = 100.0 * metafile.deviceWidthMm() / metafile.deviceWidthPixels() * destW / fw;
        else {
            const Metafile::Frame &b = metafile.bounds();
            m_refScale = b.right > b.left ? destW / (b.right - b.left) : 1;
        }
    }
    // Catches what the divisions above can produce from a zero device size or an empty target.
    if (!finite(m_refScale) || m_refScale <= 0)
        m_refScale = 1;
    updateMatrix();
}

MetafileCanvas::~MetafileCanvas() = default;

// Returns the pen that was selected before, so a caller can put it back later.
MetafilePen MetafileCanvas::selectPen(const MetafilePen &pen) { return std::exchange(m_state.pen, pen); }
MetafileBrush MetafileCanvas::selectBrush(const MetafileBrush &brush) { return std::exchange(m_state.brush, brush); }

void MetafileCanvas::play(const MetafileRecord &record)
{
    // Only truncation is caught; other exceptions reach the caller. Changes a record made before
    // its failing read stay in place.
    try {
        if (m_metafile.kind() == MetafileKind::Emf)
            playEmf(record);
        else
            playWmf(record);
    } catch (const RecordTruncated &) {
        // A record shorter than its kind needs is skipped like an unknown one.
    }
}

// ---- Mapping ------------------------------------------------------------------------------------

MetafileCanvas::Point MetafileCanvas::mapDevice(Point d) const
{
    const double destW = m_dest[2] - m_dest[0], destH = m_dest[3] - m_dest[1];
    const Metafile::Frame &f = m_metafile.frame();
    // With a usable frame, device pixels turn into hundredths of a millimetre and then into a
    // position within the frame. Pixel 400 at 25 per pixel is 10000, the middle of a frame from 0
    // to 20000, and lands in the middle of the target. Otherwise the bounds are used, with sizes
    // of at least 1 to keep the division valid.
    if (f.right > f.left && f.bottom > f.top) {
        const double hx = d.x * 100.0 * m_metafile.deviceWidthMm() / m_metafile.deviceWidthPixels();
        const double hy = d.y * 100.0 * m_metafile.deviceHeightMm() / m_metafile.deviceHeightPixels();
        return {m_dest[0] + (hx - f.left) * destW / (f.right - f.left),
                m_dest[1] + (hy - f.top) * destH / (f.bottom - f.top)};
    }
    const Metafile::Frame &b = m_metafile.bounds();
    const double bw = std::max(b.right - b.left, 1.0), bh = std::max(b.bottom - b.top, 1.0);
    return {m_dest[0] + (d.x - b.left) * destW / bw, m_dest[1] + (d.y - b.top) * destH / bh};
}

// Rebuilds the cached matrix used by map() and linearScale(). It has to run after each change to
// the window, viewport, map mode or world transform.
void MetafileCanvas::updateMatrix()
{
    const State &s = m_state;
    auto compose = [](const Xform &a, const Xform &b) {
        return Xform{a.m11 * b.m11 + a.m12 * b.m21,      a.m11 * b.m12 + a.m12 * b.m22,
                     a.m21 * b.m11 + a.m22 * b.m21,      a.m21 * b.m12 + a.m22 * b.m22,
                     a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
    };
    const double wx = s.windowExt.x != 0 ? s.windowExt.x : 1, wy = s.windowExt.y != 0 ? s.windowExt.y : 1;
    if (m_metafile.kind() == MetafileKind::Wmf) {
        // Played into a rectangle: the window always spans the destination.
        const double sx = (m_dest[2] - m_dest[0]) / wx, sy = (m_dest[3] - m_dest[1]) / wy;
        m_matrix = {sx, 0, 0, sy, m_dest[0] - s.windowOrg.x * sx, m_dest[1] - s.windowOrg.y * sy};
    } else {
        double sx = 1, sy = 1;
        const double pxPerMmX = m_metafile.deviceWidthPixels() / m_metafile.deviceWidthMm();
        const double pxPerMmY = m_metafile.deviceHeightPixels() / m_metafile.deviceHeightMm();
        auto metric = [&](double mmPerUnit) {
            sx = pxPerMmX * mmPerUnit;
            // The metric modes count y upwards while device rows run downwards, hence the minus.
            // At 4 pixels per millimetre, mode 2 with 0.1 mm per unit gives sx = 0.4 and sy =
            // -0.4.
            sy = -pxPerMmY * mmPerUnit;
        };
        switch (s.mapMode) {
        case 2:
            metric(0.1);
            break;
        case 3:
            metric(0.01);
            break;
        case 4:
            metric(0.254);
            break;
        case 5:
            metric(0.0254);
            break;
        case 6:
            metric(25.4 / 1440);
            break;
        case 7:
        case 8: {
            sx = s.viewportExt.x / wx;
            sy = s.viewportExt.y / wy;
            // Mode 7 keeps both axes at the same scale: the smaller size wins and each axis keeps
            // its direction, so 2 and -3 become 2 and -2.
            if (s.mapMode == 7) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default:
            break;
        }
        // The offsets are chosen so that the window origin lands exactly on the viewport origin.
        const Xform page{sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
        // mapDevice() is a scale plus an offset, so its values at the origin and at one unit along
        // each axis are enough to recover it as a matrix.
        const Point o = mapDevice({0, 0}), ux = mapDevice({1, 0}), uy = mapDevice({0, 1});
        const Xform device{ux.x - o.x, ux.y - o.y, uy.x - o.x, uy.y - o.y, o.x, o.y};
        // A point passes the world transform first, then the page mapping, then the step to the
        // target; another order would scale the offsets wrongly.
        m_matrix = compose(compose(s.world, page), device);
    }
    // One bad entry clears the whole matrix, after which map() sends each finite point to (0, 0)
    // and linearScale() is 0.
    for (double v : {m_matrix.m11, m_matrix.m12, m_matrix.m21, m_matrix.m22, m_matrix.dx, m_matrix.dy})
        if (!finite(v) || std::abs(v) > 1e12) {
            m_matrix = {0, 0, 0, 0, 0, 0}; // nothing sensible can be drawn through this
            break;
        }
}

MetafileCanvas::Point MetafileCanvas::map(Point p) const
{
    return {m_matrix.m11 * p.x + m_matrix.m21 * p.y + m_matrix.dx,
            m_matrix.m12 * p.x + m_matrix.m22 * p.y + m_matrix.dy};
}

double MetafileCanvas::linearScale() const
{
    // The root of the area factor is a mean scale that rotation does not change: 2 across and 8
    // down give 4. The abs() covers mirrored mappings, whose determinant is negative.
    return std::sqrt(std::abs(m_matrix.m11 * m_matrix.m22 - m_matrix.m12 * m_matrix.m21));
}

void MetafileCanvas::intersectClip(double l, double t, double r, double b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    State &s = m_state;
    if (!s.hasClip) {
        s.hasClip = true;
        s.clip[0] = l, s.clip[1] = t, s.clip[2] = r, s.clip[3] = b;
        return;
    }
    // Rectangles that don't meet leave an inverted clip: 0..10 with 20..30 gives left 20 and right
    // 10. Further calls only move the edges inward, so it stays empty until the clip is dropped or
    // restored.
    s.clip[0] = std::max(s.clip[0], l);
    s.clip[1] = std::max(s.clip[1], t);
    s.clip[2] = std::min(s.clip[2], r);
    s.clip[3] = std::min(s.clip[3], b);
}

// ---- Objects and state --------------------------------------------------------------------------

void MetafileCanvas::storeObject(std::uint32_t index, Object object)
{
    if (index >= kMaxObjects)
        return;
    // Handles above the count in the header are accepted, and the slots in between are filled with
    // empty objects.
    if (index >= m_objects.size())
        m_objects.resize(index + 1);
    m_objects[index] = std::move(object);
}

void MetafileCanvas::selectObject(std::uint32_t index)
{
    // Stock handles exist only in enhanced metafiles; in the other kind such an index is simply
    // out of range. Brush style 1 and pen style 5 below are the ones that draw nothing.
    if (m_metafile.kind() == MetafileKind::Emf && (index & kStockBit)) {
        switch (index & ~kStockBit) {
        case 0:
            m_state.brush = {0, 0, kWhite32};
            break;
        case 1:
            m_state.brush = {0, 0, color32(192, 192, 192)};
            break;
        case 2:
            m_state.brush = {0, 0, color32(128, 128, 128)};
            break;
        case 3:
            m_state.brush = {0, 0, color32(64, 64, 64)};
            break;
        case 4:
            m_state.brush = {0, 0, kBlack32};
            break;
        case 5:
            m_state.brush = {1, 0, kWhite32};
            break;
        case 6:
            m_state.pen = {0, 0, 0, false, kWhite32};
            break;
        case 7:
            m_state.pen = {0, 0, 0, false, kBlack32};
            break;
        case 8:
            m_state.pen = {5, 0, 0, false, kBlack32};
            break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            // The stock fonts are not told apart: each selects the default font.
            m_state.font = LogFont{};
            break;
        default:
            break;
        }
        return;
    }
    if (index >= m_objects.size())
        return;
    // The object is copied into the state, so deleting or replacing its slot later doesn't change
    // what is selected. An empty slot changes nothing.
    const Object &o = m_objects[index];
    switch (o.kind) {
    case Object::Pen:
        m_state.pen = o.pen;
        break;
    case Object::Brush:
        m_state.brush = o.brush;
        break;
    case Object::Font:
        m_state.font = o.font;
        break;
    default:
        break;
    }
}

void MetafileCanvas::saveState()
{
    if (m_saved.size() < kMaxSavedStates)
        m_saved.push_back(m_state);
}

void MetafileCanvas::restoreState(int relative)
{
    // Negative: that many levels back; positive: the absolute level (1 = the first save).
    std::size_t keep;
    if (relative < 0) {
        // Widened before negating, since the lowest int has no positive counterpart. With three
        // saves, -1 gives keep = 2, the latest one, and an absolute 1 gives keep = 0, the first. A
        // level that doesn't exist is ignored.
        const std::size_t back = std::size_t(-std::int64_t(relative));
        if (back > m_saved.size())
            return;
        keep = m_saved.size() - back;
    } else {
        if (relative == 0 || std::size_t(relative) > m_saved.size())
            return;
        keep = std::size_t(relative) - 1;
    }
    // The copy has to come before the resize, which destroys the restored entry and those saved
    // after it. The matrix is not part of State, so it is rebuilt from the restored mapping.
    m_state = m_saved[keep];
    m_saved.resize(keep);
    updateMatrix();
}

} // namespace vellora

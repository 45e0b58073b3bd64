/*
 * Opens fonts through FreeType and gives out their line metrics, advances, outlines and rendered
 * glyph images. openFreeTypeFace looks a name up, reuses a living face where it can, and otherwise
 * wraps a new FT_Face in FaceImpl, which closes it at the end. Every glyph request goes through
 * loadLocked, which sets the size, loads into the face's single glyph slot and adds synthetic bold
 * or oblique. One global mutex guards the library, the slot and the caches, so public methods take
 * it and the helpers named Locked expect it to be held.
 */
#include "fonts/font_face.h"

#include "base/rounding.h"
#include "fonts/font_face_freetype.h"
#include "fonts/font_lookup.h"
#include "fonts/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace vellora {
namespace {

// Unhinted outlines scale evenly, so shapes made at 1000 ppem agree with those at other sizes;
// embedded bitmaps are refused because the styles here work on outlines.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
constexpr std::int32_t kOutlineEm64 = 1000 * 64; // glyphs are made at 1000 ppem
// Shear of the synthetic oblique style (about 12 degrees).
constexpr FT_Fixed kObliqueShear = 0x0366A;
// Rendered glyph images kept per face before the cache starts over.
constexpr std::size_t kMaxCachedImageBytes = std::size_t(32) << 20;
// Marks an advance not yet computed. Zero can't serve, as it is a valid advance.
constexpr std::int32_t kAdvanceUnknown = std::numeric_limits<std::int32_t>::min();

FT_Library library()
{
    // One library for the process, created under the font lock and never freed: faces may
    // outlive every other static.
    static FT_Library lib = [] {
        // A failed start is remembered as null for the life of the process, and openFreeTypeFace
        // then throws for every font it has to load.
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// 26.6 at 1000 ppem to 16.16 font units, saturated well inside the 32-bit range so that
// midpoints and the final y negation cannot overflow.
std::int32_t toFixed1616(FT_Pos v)
{
    // A unit is 64 in the input and 65536 in the output, hence the factor 1024. The limit keeps
    // values just under 16384 units either way.
    constexpr std::int64_t kLimit = 0x3FFFFFFF;
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(v) * 1024, -kLimit, kLimit));
}

// Goes through floating point so that negative values round down: -10 gives -1, where integer
// division would give 0.
std::int32_t floor26_6(FT_Pos v) { return std::int32_t(std::floor(double(v) / 64.0)); }
std::int32_t ceil26_6(FT_Pos v) { return std::int32_t(std::ceil(double(v) / 64.0)); }

// Splits FreeType's flat point list into contours, lets convertContour turn each into fixed-point
// form, and flips y over the whole set at the end. Contours that come back empty are dropped.
std::vector<std::vector<FixedPoint>> convertOutline(const FT_Outline &outline)
{
    using namespace glyph_outline;
    std::vector<std::vector<FixedPoint>> contours;
    std::vector<OutlinePoint> points;
    int start = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        // FreeType stores the index of each contour's last point, so the next one starts right
        // after it.
        const int end = outline.contours[c];
        if (end < start || end >= outline.n_points)
            break; // a malformed outline keeps the contours read so far
        points.clear();
        for (int i = start; i <= end; ++i) {
            const FT_Vector v = outline.points[i];
            const int tag = FT_CURVE_TAG(outline.tags[i]);
            const PointKind kind = tag == FT_CURVE_TAG_ON      ? PointKind::on
                                   : tag == FT_CURVE_TAG_CUBIC ? PointKind::cubic
                                                               : PointKind::conic;
            points.push_back({{toFixed1616(v.x), toFixed1616(v.y)}, kind});
        }
        std::vector<FixedPoint> contour = convertContour(points);
        if (!contour.empty())
            contours.push_back(std::move(contour));
        start = end + 1;
    }
    flipY(contours);
    return contours;
}

// What the span callback needs to draw. The clip must already lie within the target, because
// directSpans takes scan lines and pixels without checking them against the bitmap.
struct GdiSpanTarget {
    Bitmap32 *target;
    PixelRect clip;
    int baseline;
    std::uint32_t rgb;
};

void directSpans(int y, int count, const FT_Span *spans, void *user)
{
    auto &t = *static_cast<GdiSpanTarget *>(user);
    // FreeType's y grows upwards and its row 0 sits just above the baseline: with a baseline of
    // 20, y 0 is bitmap row 19 and y -1 is row 20.
    const int row = t.baseline - 1 - y;
    if (row < t.clip.top || row >= t.clip.bottom)
        return;
    Color32 *line = t.target->scanLine(row);
    for (int i = 0; i < count; ++i) {
        const int x0 = std::max<int>(spans[i].x, t.clip.left);
        const int x1 = std::min<int>(spans[i].x + spans[i].len, t.clip.right);
        if (x0 >= x1)
            continue;
        std::uint8_t cov[256];
        // A span has a single coverage value, so one filled buffer serves all of its chunks. A run
        // of 600 pixels goes out as 256, 256 and 88.
        const int n = std::min(x1 - x0, 256);
        std::fill_n(cov, n, spans[i].coverage);
        for (int x = x0; x < x1; x += n)
            addCoverageRow(line + x, cov, std::min(n, x1 - x), t.rgb);
    }
}

// A FreeType face together with the way it was matched. Its const methods still change the glyph
// slot and the mutable caches, so each of them that touches FreeType holds the font lock. The
// constructor takes no lock itself, because openFreeTypeFace already holds it.
class FaceImpl final : public FreeTypeFace {
public:
    FaceImpl(FT_Face face, FontMatch match) : m_face(face), m_match(std::move(match))
    {
        readLineMetrics();
        const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        // A weight class of 600 or more counts as bold even without the style flag, so such a face
        // isn't thickened a second time.
        const bool boldFace = (m_face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= 600);
        m_synthBold = m_match.bold && !boldFace;
        m_synthOblique = m_match.italic && !(m_face->style_flags & FT_STYLE_FLAG_ITALIC);
    }

    ~FaceImpl() override
    {
        // Closing a face changes the library it belongs to, which other threads may be using.
        std::lock_guard lock(fontLibraryMutex());
        FT_Done_Face(m_face);
    }

    bool isExactMatch() const override { return m_match.exact; }
    const std::string &familyName() const override { return m_match.family; }
    std::int32_t ascent() const override { return m_ascent; }
    std::int32_t descent() const override { return m_descent; }

    GlyphShape glyph(char16_t code) const override
    {
        std::lock_guard lock(fontLibraryMutex());
        GlyphShape shape;
        // Set before loading, so a glyph with no outline, such as a space, still moves the pen.
        shape.advance = advanceLocked(code);
        if (!loadLocked(code, kOutlineEm64))
            return shape;
        FT_Outline &outline = m_face->glyph->outline;
        if (m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || outline.n_points <= 0)
            return shape;
        FT_BBox box;
        if (FT_Outline_Get_BBox(&outline, &box) != 0)
            return shape;
        // The box is widened to whole units: from -10 to 650 in 26.6 the origin is -1, the right
        // edge 11 and the width 12.
        shape.originX = floor26_6(box.xMin);
        shape.originY = ceil26_6(box.yMax);
        shape.blackBoxWidth = ceil26_6(box.xMax) - shape.originX;
        shape.blackBoxHeight = shape.originY - floor26_6(box.yMin);
        shape.contours = convertOutline(outline);
        shape.hasOutline = !shape.contours.empty();
        return shape;
    }

    std::int32_t advance(char16_t code) const override
    {
        std::lock_guard lock(fontLibraryMutex());
        return advanceLocked(code);
    }

    // Returns the cached rendering of a glyph at a size, making it on the first request. A null
    // result means nothing to draw, or, with tooLarge set, a glyph too big to keep as an image.
    // Null results are cached as well, so a failing glyph isn't loaded again each time.
    std::shared_ptr<const GlyphImage> glyphImage(char16_t code, std::int32_t em64, bool &tooLarge) const override
    {
        tooLarge = false;
        // The character takes the low 16 bits and the size the bits above. The step through 32-bit
        // unsigned stops a negative size from spreading its sign.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(em64)) << 16) | code;
        std::lock_guard lock(fontLibraryMutex());
        if (auto it = m_images.find(key); it != m_images.end()) {
            tooLarge = it->second.tooLarge;
            return it->second.image;
        }
        CachedImage entry = renderLocked(code, em64);
        tooLarge = entry.tooLarge;
        // Entries without an image are charged a nominal 64 bytes, so that they too count towards
        // the limit.
        const std::size_t bytes = entry.image ? entry.image->coverage.size() + sizeof(GlyphImage) : 64;
        if (m_imageBytes + bytes > kMaxCachedImageBytes) {
            // Images already handed out survive this, since callers share ownership of them.
            m_images.clear();
            m_imageBytes = 0;
        }
        m_imageBytes += bytes;
        return m_images.emplace(key, std::move(entry)).first->second.image;
    }

    // Draws straight into the target, with neither an intermediate image nor the cache, so its
    // memory use doesn't grow with the glyph's size.
    void drawGlyphDirect(char16_t code, std::int32_t em64, Bitmap32 &target, const PixelRect &clip, int penX,
                         int baseline, std::uint32_t rgb) const override
    {
        // Keeps directSpans inside the bitmap whatever clip the caller passes.
        const PixelRect area = clip.intersected(target.boundsRect());
        if (area.isEmpty())
            return;
        std::lock_guard lock(fontLibraryMutex());
        if (!loadLocked(code, em64) || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return;
        FT_Outline &outline = m_face->glyph->outline;
        // Moves the outline in the slot itself, which is harmless because every use loads the
        // glyph afresh.
        FT_Outline_Translate(&outline, FT_Pos(penX) * 64, 0);
        GdiSpanTarget t{&target, area, baseline, rgb};
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = directSpans;
        params.user = &t;
        params.clip_box.xMin = area.left;
        params.clip_box.xMax = area.right;
        // The clip box turned into FreeType's upward y. With a baseline of 20 and rows 5 up to but
        // excluding 30, it runs from -10 to 15.
        params.clip_box.yMin = baseline - area.bottom;
        params.clip_box.yMax = baseline - area.top;
        params.source = &outline;
        FT_Outline_Render(library(), &outline, &params);
    }

private:
    // Keeps the reason beside the image, so a cache hit can report tooLarge again.
    struct CachedImage {
        std::shared_ptr<const GlyphImage> image;
        bool tooLarge = false;
    };

    void readLineMetrics()
    {
        const double upem = m_face->units_per_EM;
        auto scaled = [&](double v) { return roundEven32Saturated(v * 1000.0 / upem); };
        const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        // Version 0xFFFF is how FreeType marks a missing OS/2 table. If the Windows metrics are
        // absent or both zero, the face's general ones are used.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            // Scaled to 1000 units per em: 1854 in a face of 2048 units gives 905.
            m_ascent = scaled(os2->usWinAscent);
            m_descent = scaled(os2->usWinDescent);
        } else {
            m_ascent = scaled(m_face->ascender);
            // FreeType's descender is negative below the baseline, while descent here is positive.
            m_descent = scaled(-double(m_face->descender));
        }
    }

    FT_UInt glyphIndex(char16_t code) const
    {
        if (code >= 0xD800 && code <= 0xDFFF)
            return 0; // an unpaired surrogate: the missing glyph
        FT_UInt index = FT_Get_Char_Index(m_face, code);
        // Symbol fonts put their characters in the private-use page F0xx.
        if (index == 0 && code < 0x100 && m_face->charmap && m_face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
            index = FT_Get_Char_Index(m_face, 0xF000u | code);
        return index;
    }

    // One twenty-fourth of the em, in the same 26.6 unit: an em of 48 pixels is 3072 and gives
    // 128, or 2 pixels.
    std::int32_t boldStrength26_6(std::int32_t em64) const { return em64 / 24; }

    std::int32_t advanceLocked(char16_t code) const
    {
        if (!m_advances) {
            // One slot for each 16-bit code, so the code is the index and needs no range check.
            // The 256 KiB table is allocated only when an advance is first asked for.
            m_advances = std::make_unique<std::int32_t[]>(0x10000);
            std::fill_n(m_advances.get(), 0x10000, kAdvanceUnknown);
        }
        std::int32_t &slot = m_advances[code];
        if (slot != kAdvanceUnknown)
            return slot;
        FT_Fixed units = 0;
        if (FT_Get_Advance(m_face, glyphIndex(code), FT_LOAD_NO_SCALE | kLoadFlags, &units) != 0)
            units = 0;
        // An advance of 1229 in a 2048-unit face comes to about 600.1. Synthetic bold adds about
        // 41.7, and the result is rounded once, to 642.
        double advance = double(units) * 1000.0 / m_face->units_per_EM;
        if (m_synthBold)
            advance += boldStrength26_6(kOutlineEm64) / 64.0;
        slot = roundEven32Saturated(advance);
        return slot;
    }

    // Loads the glyph at em64 / 64 pixels per em into the face's slot, synthetic styles
    // applied. The caller holds the font lock.
    bool loadLocked(char16_t code, std::int32_t em64) const
    {
        // Setting the size is skipped when the face already has it. After a failure the stored
        // size is 0, so the next load sets it again.
        if (m_sizeEm64 != em64) {
            // At 72 dpi a point is a pixel, so em64 passes unchanged as the pixel size in 26.6.
            if (FT_Set_Char_Size(m_face, 0, em64, 72, 72) != 0) {
                m_sizeEm64 = 0;
                return false;
            }
            m_sizeEm64 = em64;
        }
        if (FT_Load_Glyph(m_face, glyphIndex(code), kLoadFlags) != 0)
            return false;
        FT_GlyphSlot slot = m_face->glyph;
        // Still a success: callers check the format themselves before touching the outline.
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return true;
        if (m_synthOblique) {
            FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        // Thickens horizontally only, so the glyph's height stays the same.
        if (m_synthBold)
            FT_Outline_EmboldenXY(&slot->outline, boldStrength26_6(em64), 0);
        return true;
    }

    CachedImage renderLocked(char16_t code, std::int32_t em64) const
    {
        CachedImage entry;
        if (!loadLocked(code, em64) || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
            m_face->glyph->outline.n_points <= 0)
            return entry;
        FT_BBox cbox;
        FT_Outline_Get_CBox(&m_face->glyph->outline, &cbox);
        // Division drops the fraction, and the 2 extra pixels cover partly filled ones at both
        // edges: a width of 660 in 26.6 gives 12. Measuring first avoids rendering a glyph that
        // would be rejected.
        const std::int64_t w = (std::int64_t(cbox.xMax) - cbox.xMin) / 64 + 2;
        const std::int64_t h = (std::int64_t(cbox.yMax) - cbox.yMin) / 64 + 2;
        if (w * h > kMaxCachedGlyphPixels) {
            entry.tooLarge = true;
            return entry;
        }
        FT_GlyphSlot slot = m_face->glyph;
        // Rendering replaces the outline in the slot with a bitmap, so everything needed from the
        // outline has to be read before this.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return entry;
        const FT_Bitmap &bm = slot->bitmap;
        if (bm.width == 0 || bm.rows == 0)
            return entry;
        auto image = std::make_shared<GlyphImage>();
        image->left = slot->bitmap_left;
        image->top = slot->bitmap_top;
        image->width = int(bm.width);
        image->height = int(bm.rows);
        image->coverage.resize(std::size_t(bm.width) * bm.rows);
        for (unsigned row = 0; row < bm.rows; ++row) {
            // Rows may be padded, and with a negative pitch they are stored bottom up. Copying one
            // at a time yields a packed image with the top row first.
            const unsigned char *src = bm.pitch >= 0 ? bm.buffer + std::ptrdiff_t(row) * bm.pitch
                                                     : bm.buffer + std::ptrdiff_t(bm.rows - 1 - row) * -bm.pitch;
            std::copy_n(src, bm.width, image->coverage.data() + std::size_t(row) * bm.width);
        }
        entry.image = std::move(image);
        return entry;
    }

    FT_Face m_face;
    FontMatch m_match;
    bool m_synthBold = false;
    bool m_synthOblique = false;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    // The size last set on m_face, or 0 when unknown.
    mutable std::int32_t m_sizeEm64 = 0;
    mutable std::unique_ptr<std::int32_t[]> m_advances;
    mutable std::unordered_map<std::uint64_t, CachedImage> m_images;
    mutable std::size_t m_imageBytes = 0;
};

// Identifies a shared face. The defaulted comparison goes through every field and gives the order
// std::map needs.
struct FaceKey {
    std::string file;
    int index;
    bool exact;
    bool bold;
    bool italic;
    auto operator<=>(const FaceKey &) const = default;
};

} // namespace

std::shared_ptr<FreeTypeFace> openFreeTypeFace(std::string_view name, std::uint8_t style)
{
    std::lock_guard lock(fontLibraryMutex());
    const FontMatch match = lookupFont(name, style);
    // A face is shared while it lives; how it was reached (exact or substitute, the style
    // asked for, which may have to be synthesised) is part of the face, so those make
    // separate entries.
    static auto *faces = new std::map<FaceKey, std::weak_ptr<FreeTypeFace>>();
    const FaceKey key{match.file, match.index, match.exact, match.bold, match.italic};
    if (auto it = faces->find(key); it != faces->end()) {
        if (auto face = it->second.lock())
            return face;
    }
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, match.file.c_str(), match.index, &face) != 0)
        throw FontError("Unable to create font with name \"" + std::string(name) + "\"");
    // Bitmap-only fonts have no outlines to work with, and a zero em would be a divisor in the
    // metrics.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        throw FontError("Unable to create font with name \"" + std::string(name) + "\"");
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE); // keeps the face's own map when it has no Unicode one
    // Sweeps out entries of closed faces whenever a new one is opened, so the map doesn't collect
    // dead keys.
    std::erase_if(*faces, [](const auto &entry) { return entry.second.expired(); });
    std::shared_ptr<FaceImpl> result;
    try {
        result = std::make_shared<FaceImpl>(face, match);
    } catch (...) {
        // If construction throws, FaceImpl's destructor doesn't run, so the face has to be closed
        // here.
        FT_Done_Face(face);
        throw;
    }
    (*faces)[key] = result;
    return result;
}

// Public way in; callers get the same shared face, seen only through the FontFace interface.
std::shared_ptr<FontFace> FontFace::open(std::string_view name, std::uint8_t style)
{
    return openFreeTypeFace(name, style);
}

} // namespace vellora

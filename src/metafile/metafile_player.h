#pragma once

#include "gfx/bitmap32.h"
#include "metafile/metafile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

class Font;
class FontManager;

// A pen as a metafile selects it. Styles are the GDI pen styles (solid 0, dash 1, dot 2,
// dash-dot 3, dash-dot-dot 4, null 5, inside-frame 6); joins round 0, bevel 1, miter 2.
struct MetafilePen {
    std::uint32_t style = 0;
    std::uint32_t join = 0;
    double width = 0;         // logical units; 0 is the thinnest line the device draws
    bool deviceWidth = false; // width counts in pixels of the reference screen instead
    Color32 color = kBlack32;
};

// A brush: solid 0, null 1, hatched 2 (hatch: horizontal 0, vertical 1, forward diagonal 2,
// backward diagonal 3, cross 4, diagonal cross 5).
struct MetafileBrush {
    std::uint32_t style = 0;
    std::uint32_t hatch = 0;
    Color32 color = kWhite32;
};

// The drawing state a metafile plays into (a device context of our own): mapping, world
// transform, selected objects, colours, modes, clip, current position and path. Drawing
// lands on the target bitmap with its combine mode.
class MetafileCanvas {
public:
    MetafileCanvas(const Metafile &metafile, Bitmap32 &target, double left, double top, double right, double bottom,
                   FontManager &fonts);
    ~MetafileCanvas();
    MetafileCanvas(const MetafileCanvas &) = delete;
    MetafileCanvas &operator=(const MetafileCanvas &) = delete;

    // Plays one record; damaged or unknown records are skipped.
    void play(const MetafileRecord &record);
    // Selects a pen or brush as a record would; answers the one selected before.
    MetafilePen selectPen(const MetafilePen &pen);
    MetafileBrush selectBrush(const MetafileBrush &brush);
    bool finished() const { return m_finished; }

private:
    struct Point {
        double x = 0, y = 0;
    };
    struct Xform {
        double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    };
    struct LogFont {
        double height = 0;
        double escapement = 0;
        int weight = 400;
        bool italic = false;
        std::string face;
    };
    struct Object {
        enum Kind { None, Pen, Brush, Font, Other } kind = None;
        MetafilePen pen;
        MetafileBrush brush;
        LogFont font;
    };
    struct State {
        int mapMode = 1;
        Point windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
        Xform world;
        MetafilePen pen;
        MetafileBrush brush;
        LogFont font;
        Color32 textColor = kBlack32, bkColor = kWhite32;
        int bkMode = 2;
        std::uint32_t textAlign = 0;
        int fillMode = 1;
        Point current; // logical
        bool hasClip = false;
        double clip[4] = {0, 0, 0, 0}; // target pixels
    };
    struct Figure {
        std::vector<Point> points; // target pixels
        bool closed = false;
    };

    // Playing.
    void playEmf(const MetafileRecord &record);
    void playWmf(const MetafileRecord &record);
    void emfPoly(const RecordBytes &p, std::uint32_t type);
    void emfPolyPoly(const RecordBytes &p, bool small, bool closed);
    void emfText(const MetafileRecord &record, bool wide);
    void emfBitmap(const MetafileRecord &record);
    void emfClipRegion(const RecordBytes &p);
    void wmfText(const RecordBytes &p, bool extended);
    void wmfBitmap(const MetafileRecord &record);
    void selectObject(std::uint32_t index);
    void storeObject(std::uint32_t index, Object object);
    std::uint32_t wmfFreeSlot();
    void saveState();
    void restoreState(int relative);

    // Mapping.
    void updateMatrix();
    Point map(Point logical) const;
    Point mapDevice(Point device) const; // reference-device pixels → target
    double linearScale() const;
    void intersectClip(double l, double t, double r, double b);

    // Geometry: figures in target pixels.
    void addLineTo(Point logical);
    void moveTo(Point logical);
    std::vector<Point> bezierPoints(Point p0, Point p1, Point p2, Point p3) const;
    void ellipsePoints(double l, double t, double r, double b, double t0, double t1, std::vector<Point> &out) const;
    void arcShape(const RecordBytes &p, bool wmf, int kind); // 0 arc, 1 chord, 2 pie
    void output(std::vector<Figure> figures, bool fill, bool stroke);
    void rectangle(double l, double t, double r, double b);
    void roundRect(double l, double t, double r, double b, double cw, double ch);
    void ellipse(double l, double t, double r, double b);

    // Drawing.
    void fillFigures(const std::vector<Figure> &figures, const MetafileBrush &brush);
    void strokeFigures(const std::vector<Figure> &figures, const MetafilePen &pen);
    void drawText(Point logical, const std::u16string &text);
    void drawDib(const RecordBytes &info, const RecordBytes &bits, double dl, double dt, double dr, double db, int sx,
                 int sy, int sw, int sh);
    void clipFigure(std::vector<Point> &points) const;
    ::vellora::Font *fontFor(const LogFont &font);

    const Metafile &m_metafile;
    Bitmap32 &m_target;
    double m_dest[4];
    FontManager &m_fonts;
    State m_state;
    std::vector<State> m_saved;
    std::vector<Object> m_objects;
    Xform m_matrix;        // logical → target
    double m_refScale = 1; // target pixels per reference-device pixel
    bool m_inPath = false;
    std::vector<Figure> m_path;
    bool m_finished = false;
    std::vector<std::pair<std::string, ::vellora::Font *>> m_fontCache;
};

// Plays a metafile's records into a rectangle of a bitmap. Subclasses may act around each
// record (select a pen or brush of their own, for instance) by overriding playRecord.
class MetafilePlayer {
public:
    MetafilePlayer();
    virtual ~MetafilePlayer();

    // The rectangle is in target pixels; records beyond it are clipped only by the bitmap.
    void play(const Metafile &metafile, Bitmap32 &target, double left, double top, double right, double bottom);

protected:
    virtual void playRecord(MetafileCanvas &canvas, const MetafileRecord &record);

private:
    std::unique_ptr<FontManager> m_fonts;
};

} // namespace vellora

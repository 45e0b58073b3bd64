/*
 * Turns a fixed table of card designs into two-page documents. A caller takes an entry from the
 * list and hands it to buildTemplate, which runs the entry's layout function with the entry's
 * number. The layout creates a Card, which sets up a front and a back page, draws the front,
 * switches page and draws the back; destroying the Card makes the front current again. Shapes land
 * on the current page in drawing order, so backgrounds come first. Colours, fonts and sample
 * people come from tables addressed by row number, and positions are millimetres from the top left
 * corner.
 */
#include "app/samples/template_designs.h"

#include "app/background_library.h"
#include "app/samples/shipped_files.h"
#include "base/utf16.h"
#include "effects/gradient_effect.h"
#include "effects/shadow_frame_effects.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "print/code_content.h"
#include "print/linked_fields.h"
#include "shapes/code/code_shape.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/exposed_metafile.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"

#include <stdexcept>

namespace vellora {

namespace {

// The contact panel's edits a linked text names.
constexpr const char *kCompany = "sDBEdit1";
constexpr const char *kCity = "sDBEdit2";
constexpr const char *kStreet = "sDBEdit3";
constexpr const char *kWww = "sDBEdit5";
constexpr const char *kName = "sDBEdit6";
constexpr const char *kPosition = "sDBEdit7";
constexpr const char *kPhone = "sDBEdit8";
constexpr const char *kMobile = "sDBEdit9";
constexpr const char *kEmail = "sDBEdit10";
// The tagline travels under this field: personValue answers it with Person::tagline, and the
// layouts name their tagline texts after it.
constexpr const char *kInfo = "sDBEdit12";

// The sample person a design shows until the user's own data replaces it.
struct Person {
    // The rows of kPeople fill these by position, and all ten have the same type, so a swapped
    // pair compiles without complaint and shows, say, the city where the street belongs. Keep this
    // order and the rows in step.
    const char16_t *name, *position, *company, *phone, *mobile, *email, *www, *street, *city, *tagline;
};

// Style::person is a row number in this table, from 0 to 7, and nothing checks it. Moving a row
// changes the person on each style that points at it, so add new people at the end.
const Person kPeople[] = {
    {u"Amelia Hartwell", u"Managing Director", u"Northwind Partners", u"+44 20 7946 0321", u"+44 7700 900 461",
     u"amelia@northwind.example", u"www.northwind.example", u"14 Harbour Lane", u"Bristol BS1 4QA",
     u"Advice that travels well"},
    {u"Jonas Brenner", u"Senior Architect", u"Brenner & Vogt", u"+49 30 901820", u"+49 151 2345 6789",
     u"j.brenner@brennervogt.example", u"www.brennervogt.example", u"Lindenallee 27", u"10115 Berlin",
     u"Buildings with a quiet voice"},
    {u"Sofia Marquez", u"Creative Lead", u"Studio Lumen", u"+34 91 123 45 67", u"+34 612 345 678",
     u"sofia@studiolumen.example", u"www.studiolumen.example", u"Calle del Prado 8", u"28014 Madrid",
     u"Ideas in full colour"},
    {u"Daniel Okafor", u"Financial Adviser", u"Okafor Wealth", u"+1 212 555 0147", u"+1 917 555 0193",
     u"daniel@okaforwealth.example", u"www.okaforwealth.example", u"350 Fifth Avenue", u"New York, NY 10118",
     u"Plans that last"},
    {u"Claire Dubois", u"P\u00e2tissi\u00e8re", u"Maison Dubois", u"+33 1 42 68 53 00", u"+33 6 12 34 56 78",
     u"claire@maisondubois.example", u"www.maisondubois.example", u"12 rue Cler", u"75007 Paris",
     u"Baked every morning"},
    {u"Hiro Tanaka", u"Software Engineer", u"Kestrel Labs", u"+81 3 1234 5678", u"+81 90 1234 5678",
     u"hiro@kestrellabs.example", u"www.kestrellabs.example", u"2-11-3 Meguro", u"Tokyo 153-0063",
     u"Software that flies"},
    {u"Elena Petrova", u"Garden Designer", u"Greenfield Gardens", u"+44 1632 960 718", u"+44 7700 900 118",
     u"elena@greenfield.example", u"www.greenfield.example", u"3 Orchard Row", u"Kestrel Bay KB2 7TT",
     u"Gardens that grow with you"},
    {u"Marcus Reed", u"Photographer", u"Reed Photography", u"+1 415 555 0172", u"+1 415 555 0188",
     u"marcus@reedphoto.example", u"www.reedphoto.example", u"88 Market Street", u"San Francisco, CA 94103",
     u"Light, caught honestly"},
};

// A design's colours, typefaces, logo and picture. `paper` is the card, `ink` the main
// text, `accent` the brand colour, `light` what stands on the accent, `muted` the
// secondary text.
struct Style {
    // A layout may draw on either `paper` or `accent`, and `light` has to be readable on the
    // accent. In the dark rows 21 and 22 paper and accent are the same colour, so there `light`
    // serves as the metallic tone on both.
    Color paper, ink, accent, light, muted;
    const char *head, *body;
    const char *logo;     // clip-art under cliparts/
    // Only photoPanel uses this, so each style given to that layout must name a picture here,
    // spelled exactly as in backgroundPieces(); an unknown name makes Card::backdrop throw.
    const char *backdrop; // a shipped background, or null
    // Row in kPeople, used without a range check.
    int person;
};

// The casts keep the low eight bits, so channels must be 0 to 255: 256 would turn into 0 without
// an error.
Color rgb(int r, int g, int b) { return rgbColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)); }

// makeDesigns picks rows by number, and blank is tied to row 31. Inserting or moving a row would
// recolour each design after it, so new styles go at the end, whatever category they serve: row 33
// is used by a Classic design although the other Classic rows are 17 to 20. The numbers in the
// comments are the indexes and must stay true.
const Style kStyles[] = {
    // 0 navy corporate
    {rgb(255, 255, 255), rgb(28, 36, 58), rgb(24, 58, 112), rgb(255, 255, 255), rgb(96, 104, 120), "Liberation Sans",
     "Liberation Sans", "logos/hexagon.emf", nullptr, 0},
    // 1 teal corporate
    {rgb(250, 251, 251), rgb(30, 42, 46), rgb(0, 121, 128), rgb(255, 255, 255), rgb(92, 110, 114), "DejaVu Sans",
     "DejaVu Sans", "logos/arcs.emf", nullptr, 3},
    // 2 slate and orange
    {rgb(246, 246, 244), rgb(44, 48, 56), rgb(58, 66, 82), rgb(255, 255, 255), rgb(232, 116, 36), "Liberation Sans",
     "Liberation Sans", "logos/triangle.emf", nullptr, 1},
    // 3 crimson
    {rgb(255, 255, 255), rgb(40, 30, 34), rgb(170, 28, 48), rgb(255, 255, 255), rgb(110, 96, 100), "DejaVu Sans",
     "DejaVu Sans", "logos/star.emf", nullptr, 5},
    // 4 blue circles
    {rgb(255, 255, 255), rgb(26, 34, 52), rgb(30, 110, 210), rgb(255, 255, 255), rgb(90, 100, 118), "Liberation Sans",
     "Liberation Sans", "logos/rings.emf", nullptr, 3},
    // 5 graphite
    {rgb(252, 252, 252), rgb(34, 34, 38), rgb(52, 54, 60), rgb(240, 240, 240), rgb(120, 122, 128), "DejaVu Sans",
     "DejaVu Sans", "logos/triangle.emf", nullptr, 0},
    // 6 orange creative
    {rgb(255, 252, 247), rgb(48, 34, 28), rgb(240, 110, 40), rgb(255, 255, 255), rgb(130, 100, 86), "DejaVu Sans",
     "DejaVu Sans", "logos/swoosh.emf", nullptr, 2},
    // 7 magenta circles
    {rgb(255, 255, 255), rgb(46, 26, 52), rgb(196, 38, 120), rgb(255, 255, 255), rgb(110, 70, 112), "Liberation Sans",
     "Liberation Sans", "logos/rings.emf", nullptr, 2},
    // 8 night bokeh
    {rgb(255, 255, 255), rgb(24, 26, 40), rgb(86, 62, 160), rgb(255, 255, 255), rgb(86, 62, 160), "DejaVu Sans",
     "DejaVu Sans", "logos/star.emf", "bokeh-night.jpg", 7},
    // 9 coral dots
    {rgb(255, 255, 255), rgb(50, 30, 30), rgb(226, 88, 76), rgb(255, 255, 255), rgb(180, 70, 60), "Liberation Sans",
     "Liberation Sans", "ornaments/heart.emf", "dots-coral.jpg", 2},
    // 10 purple bar
    {rgb(255, 255, 255), rgb(36, 28, 52), rgb(108, 52, 170), rgb(255, 255, 255), rgb(230, 180, 40), "DejaVu Sans",
     "DejaVu Sans", "ornaments/leaf.emf", nullptr, 5},
    // 11 triangles pattern
    {rgb(255, 255, 255), rgb(30, 34, 48), rgb(46, 84, 150), rgb(255, 255, 255), rgb(46, 84, 150), "Liberation Sans",
     "Liberation Sans", "logos/triangle.emf", "pattern-triangles.jpg", 1},
    // 12 black minimal
    {rgb(255, 255, 255), rgb(20, 20, 20), rgb(20, 20, 20), rgb(255, 255, 255), rgb(110, 110, 110), "Liberation Sans",
     "Liberation Sans", "logos/arcs.emf", nullptr, 1},
    // 13 blue minimal
    {rgb(255, 255, 255), rgb(30, 36, 44), rgb(40, 120, 200), rgb(255, 255, 255), rgb(120, 128, 138), "DejaVu Sans",
     "DejaVu Sans", "logos/arcs.emf", nullptr, 5},
    // 14 sage minimal
    {rgb(248, 249, 246), rgb(44, 50, 44), rgb(120, 146, 120), rgb(255, 255, 255), rgb(120, 128, 120), "Liberation Sans",
     "Liberation Sans", "ornaments/leaf.emf", nullptr, 6},
    // 15 sand minimal
    {rgb(250, 247, 240), rgb(60, 50, 40), rgb(176, 140, 96), rgb(255, 255, 255), rgb(140, 120, 100), "DejaVu Sans",
     "DejaVu Sans", "logos/mountain.emf", nullptr, 3},
    // 16 grey minimal
    {rgb(255, 255, 255), rgb(40, 40, 44), rgb(110, 112, 120), rgb(255, 255, 255), rgb(150, 150, 156), "Liberation Sans",
     "Liberation Sans", "logos/hexagon.emf", nullptr, 0},
    // 17 burgundy classic
    {rgb(252, 249, 242), rgb(52, 30, 30), rgb(122, 28, 40), rgb(252, 249, 242), rgb(122, 28, 40), "Liberation Serif",
     "Liberation Serif", "ornaments/rosette.emf", nullptr, 3},
    // 18 forest classic
    {rgb(250, 250, 244), rgb(30, 44, 34), rgb(34, 84, 56), rgb(250, 250, 244), rgb(34, 84, 56), "DejaVu Serif",
     "DejaVu Serif", "ornaments/leaf.emf", nullptr, 6},
    // 19 navy and gold classic
    {rgb(250, 246, 236), rgb(22, 32, 62), rgb(22, 32, 62), rgb(176, 136, 58), rgb(120, 92, 40), "Liberation Serif",
     "Liberation Serif", "ornaments/sun.emf", nullptr, 0},
    // 20 ink serif
    {rgb(255, 255, 255), rgb(30, 30, 34), rgb(60, 60, 70), rgb(255, 255, 255), rgb(100, 100, 110), "DejaVu Serif",
     "DejaVu Serif", "ornaments/lozenge.emf", nullptr, 1},
    // 21 black and gold
    {rgb(20, 20, 22), rgb(230, 226, 216), rgb(20, 20, 22), rgb(212, 176, 92), rgb(190, 186, 176), "Liberation Serif",
     "Liberation Serif", "ornaments/flourish.emf", nullptr, 4},
    // 22 plum and silver
    {rgb(58, 28, 62), rgb(236, 232, 240), rgb(58, 28, 62), rgb(206, 206, 216), rgb(200, 186, 206), "DejaVu Serif",
     "DejaVu Serif", "ornaments/rosette.emf", nullptr, 4},
    // 23 cream frame
    {rgb(250, 244, 232), rgb(70, 52, 40), rgb(150, 112, 70), rgb(250, 244, 232), rgb(150, 112, 70), "Liberation Serif",
     "Liberation Serif", "ornaments/flourish.emf", nullptr, 4},
    // 24 marble
    {rgb(255, 255, 255), rgb(34, 34, 40), rgb(60, 60, 72), rgb(255, 255, 255), rgb(140, 110, 60), "Liberation Serif",
     "Liberation Serif", "ornaments/lozenge.emf", "texture-marble.jpg", 0},
    // 25 linen
    {rgb(255, 255, 255), rgb(60, 48, 40), rgb(120, 90, 66), rgb(255, 255, 255), rgb(120, 90, 66), "DejaVu Serif",
     "DejaVu Serif", "ornaments/heart.emf", "texture-linen.jpg", 4},
    // 26 mint gradient
    {rgb(255, 255, 255), rgb(24, 60, 52), rgb(30, 128, 100), rgb(255, 255, 255), rgb(30, 128, 100), "DejaVu Sans",
     "DejaVu Sans", "ornaments/leaf.emf", "gradient-mint.jpg", 6},
    // 27 leaf green
    {rgb(255, 255, 255), rgb(30, 50, 30), rgb(60, 130, 60), rgb(255, 255, 255), rgb(90, 110, 90), "Liberation Sans",
     "Liberation Sans", "ornaments/leaf.emf", nullptr, 6},
    // 28 earth
    {rgb(252, 248, 240), rgb(62, 44, 30), rgb(150, 96, 52), rgb(255, 255, 255), rgb(120, 96, 70), "DejaVu Sans",
     "DejaVu Sans", "logos/mountain.emf", nullptr, 7},
    // 29 sky waves
    {rgb(255, 255, 255), rgb(20, 50, 80), rgb(30, 110, 170), rgb(255, 255, 255), rgb(30, 110, 170), "Liberation Sans",
     "Liberation Sans", "logos/swoosh.emf", "waves-sky.jpg", 7},
    // 30 ocean
    {rgb(244, 250, 252), rgb(16, 44, 66), rgb(20, 96, 140), rgb(255, 255, 255), rgb(60, 120, 150), "DejaVu Sans",
     "DejaVu Sans", "logos/arcs.emf", "gradient-ocean.jpg", 5},
    // 31 plain paper (blank layouts)
    {rgb(255, 255, 255), rgb(30, 30, 30), rgb(30, 30, 30), rgb(255, 255, 255), rgb(90, 90, 90), "Liberation Sans",
     "Liberation Sans", "logos/hexagon.emf", nullptr, 0},
    // 32 dawn gradient
    {rgb(255, 255, 255), rgb(60, 36, 40), rgb(200, 90, 80), rgb(255, 255, 255), rgb(170, 90, 80), "DejaVu Sans",
     "DejaVu Sans", "logos/swoosh.emf", "gradient-dawn.jpg", 2},
    // 33 warm sun
    {rgb(255, 250, 240), rgb(70, 40, 20), rgb(226, 140, 30), rgb(255, 255, 255), rgb(150, 100, 60), "DejaVu Serif",
     "DejaVu Sans", "ornaments/sun.emf", nullptr, 4},
};

// Card::head and Card::body fill this by position. `style` holds font style flags such as fsBold
// or fsItalic, with 0 for regular.
struct Font {
    const char *family;
    float height; // millimetres
    std::uint8_t style;
    Color color;
};

// Places the shapes of one design on the pages of a document.
class Card {
public:
    // Prepares the pages but removes no shapes, so a layout expects an empty document; withCode
    // relies on this to keep a finished front when it makes a second Card. The style and the
    // person are held by reference, which works because both come from static tables, and
    // `style.person` must be a valid row. Coordinates passed to the other methods are not checked
    // against the card's size.
    Card(Document &doc, std::string resources, const Style &style, float width, float height)
        : m_doc(doc), m_resources(std::move(resources)), s(style), p(kPeople[style.person]), W(width), H(height)
    {
        doc.setDefaultPageWidth(width);
        doc.setDefaultPageHeight(height);
        doc.setPageCount(2);
        doc.page(0)->setName("Front");
        doc.page(1)->setName("Back");
        // Both pages get their size explicitly, so the result does not depend on what size a page
        // had before the page count was set.
        for (int i = 0; i < 2; ++i)
            doc.page(i)->setSize(width, height);
        // Layouts count on this: they draw the front without calling side(0) first.
        doc.setCurrentPageIndex(0);
        doc.setFontEmbedding(false);
    }
    // Runs when a layout returns, and also when backdrop or code throws, so the document is left
    // on its front page with nothing selected in both cases. Code that wants to go on drawing the
    // back afterwards has to select page 1 again.
    ~Card()
    {
        m_doc.setCurrentPageIndex(0);
        m_doc.clearSelection();
    }

    // Page 0 is the front and page 1 the back. The choice stays in force for all later drawing
    // calls until the next switch.
    void side(int page) { m_doc.setCurrentPageIndex(page); }

    // Common path of the filled shapes. Fill is on and outline off for the result, and `alpha`
    // runs from 0, invisible, to 255, opaque. Callers use the returned reference for what differs,
    // such as corner sizes or a border.
    template <class T>
    T &polygon(const char *name, float l, float t, float w, float h, Color fill, float angle = 0, int alpha = 255)
    {
        // The reference is taken before ownership moves to the document, because `owned` is empty
        // after addShape. It stays valid only while the document keeps the shape; the same pattern
        // returns in backdrop, art, text and code.
        auto owned = std::make_unique<T>();
        T &shape = *owned;
        shape.setName(name);
        m_doc.addShape(std::move(owned));
        shape.setDocBounds(l, t, w, h, angle);
        shape.setFillColor(fill);
        shape.setUseOutline(false);
        shape.setFillAlpha(alpha);
        return shape;
    }
    RectangleShape &rect(float l, float t, float w, float h, Color fill, float angle = 0, int alpha = 255)
    {
        return polygon<RectangleShape>("deco", l, t, w, h, fill, angle, alpha);
    }
    // The argument after the colour is the opacity here, while in rect it is the angle and the
    // opacity comes one later. A call with 200 in that place draws a translucent ellipse but would
    // turn a rectangle.
    EllipseShape &ellipse(float l, float t, float w, float h, Color fill, int alpha = 255)
    {
        return polygon<EllipseShape>("deco", l, t, w, h, fill, 0, alpha);
    }
    // The card background "tlo": a plain colour, fitted to whatever size the card gets.
    RectangleShape &background(Color fill) { return polygon<RectangleShape>("tlo", 0, 0, W, H, fill); }
    // A shipped background painted at 150 DPI for the card: small in the file, sharp enough
    // behind text.
    BitmapShape &backdrop(const char *file)
    {
        const BackgroundPiece *piece = nullptr;
        // Runs through the whole list without stopping, so if two pieces shared a name the later
        // one would be used. The pointer stays null when none matches, which ends in the exception
        // below.
        for (const BackgroundPiece &b : backgroundPieces())
            if (b.name == file)
                piece = &b;
        if (!piece)
            throw std::runtime_error(std::string("no background named ") + file);
        // Millimetres become inches and then pixels, and the fraction is cut off: a 90 x 50.8 mm
        // card gives 531 x 300 pixels, since 90 / 25.4 * 150 is 531.49 and 50.8 / 25.4 * 150 is
        // 300.
        const int pw = int(W / 25.4f * 150), ph = int(H / 25.4f * 150);
        const Bitmap32 picture = piece->make(pw, ph);
        auto owned = std::make_unique<BitmapShape>();
        BitmapShape &shape = *owned;
        shape.setName("tlo");
        m_doc.addShape(std::move(owned));
        shape.resource().setBitmapNamed(&picture, std::string(file));
        // The box passes the right and bottom edges by 0.2 mm, so no thin strip of bare page can
        // show there.
        shape.setBounds(0, 0, W + 0.2f, H + 0.2f);
        return shape;
    }
    // Clip-art in one colour: a two-colour ramp of the same colour replaces its paint and
    // keeps its shape.
    // A piece keeps its own proportions unless `stretch` (frames follow the card).
    ExposedMetafile &art(const char *file, float l, float t, float w, float h, Color color, bool stretch = false)
    {
        auto owned = std::make_unique<ExposedMetafile>();
        ExposedMetafile &shape = *owned;
        shape.setName("logo");
        m_doc.addShape(std::move(owned));
        // With the resources folder as base, the stored name comes out as a relative one, for
        // example "cliparts/logos/star.emf", and the design does not carry the path of the machine
        // it was built on.
        loadShipped(shape.resource(), m_resources, m_resources + "/cliparts/" + file);
        // Set before the bounds, so that the box given next is taken as it is. A frame needs this:
        // classicFrame asks for 85 x 45.8 mm, which need not be the drawing's own ratio.
        if (stretch)
            shape.setPreserveAspect(false);
        shape.setBounds(l, t, w, h);
        // Both ends of the ramp are the same opaque colour, which leaves a flat tint. It is the
        // first effect on the shape; a shadow, where a layout wants one, is added after it.
        auto tint = std::make_unique<GradientEffect>();
        tint->setColor1(colorToColor32(color, 255));
        tint->setColor2(colorToColor32(color, 255));
        shape.addEffect(std::move(tint));
        return shape;
    }
    // A text; `field` links it to a contact field. x is the left edge, the centre or the
    // right edge as the alignment says, so the user's longer or shorter text keeps its place.
    PolygonText &text(const char *field, const std::u16string &value, float x, float y, const Font &f,
                      TextAlignment align = taLeft)
    {
        // The font and the text must be set before the width is read, since the placing below
        // depends on the measured result. `value` is shown as it is; `field` changes only the name
        // and the tag.
        auto owned = std::make_unique<PolygonText>();
        PolygonText &shape = *owned;
        shape.setName(field ? field : "text");
        // Only linked texts get tag 1. Captions such as "Scan to call me" pass a null field, so
        // they are named "text" and stay untagged.
        if (field)
            shape.setTag(1);
        // The top edge is given here and not set again; the left edge is corrected below, once the
        // width is known.
        shape.setBounds(x, y, 10, 10);
        m_doc.addShape(std::move(owned));
        shape.setFontName(f.family);
        shape.setFontStyle(f.style);
        shape.setFontHeight(f.height);
        shape.setFontColor(f.color);
        shape.setText(value);
        // Placed by its measured width, then aligned: a new text keeps that edge or centre.
        const float w = shape.docWidth();
        // With a measured width of 30 mm, a right-aligned text at x = 84 starts at 54, a centred
        // one at x = 45 starts at 30, and a left-aligned one starts at x itself.
        shape.setDocLeft(align == taRight ? x - w : align == taCenter ? x - w / 2 : x);
        shape.setAlignment(align);
        return shape;
    }
    // A square QR code whose content is built from the sample person as the contact panel
    // and the merge build it from a record, so every card gets its holder's own code.
    CodeShape &code(float l, float t, float side, CodeContentMode mode, Color ink, Color ground)
    {
        // Symbology, error level and mode are in place before the content is set, so the error
        // check that follows judges the code as it will be drawn. `ink` is the colour of the
        // modules and `ground` the colour behind them; callers have to keep enough contrast
        // between the two for a scanner.
        auto owned = std::make_unique<CodeShape>();
        CodeShape &shape = *owned;
        shape.setName("code");
        m_doc.addShape(std::move(owned));
        shape.setSymbology(Symbology::QrCode);
        shape.setErrorLevel(2); // M: room for a full vCard, and it reads through a scuff
        shape.setContentMode(mode);
        shape.setForeColor(ink);
        shape.setBackColor(ground);
        // Translates in two steps: the content builder asks for a field by name, fieldByName gives
        // the matching edit name, and personValue gives the sample's text, converted from UTF-16
        // to UTF-8. A field that fails at either step is reported as absent with nullopt, not as
        // an empty string. The lambda captures `this` and is used only within this call.
        const print::FieldLookup lookup = [this](std::string_view field) -> std::optional<std::string> {
            const print::ContactField *f = print::fieldByName(field);
            const char16_t *value = f ? personValue(f->editName) : nullptr;
            return value ? std::optional<std::string>(utf16ToUtf8(value)) : std::nullopt;
        };
        shape.setContent(print::buildCodeContent(mode, lookup));
        // Stops the build at once, so a sample that cannot be encoded never ends up as a design
        // with a broken code.
        if (!shape.lastError().empty())
            throw std::runtime_error("the sample code does not encode: " + shape.lastError());
        shape.setBounds(l, t, side, side);
        return shape;
    }
    // Returns null for an edit name outside the table, which the lookup in code turns into a
    // missing field. The returned text belongs to the static people table.
    const char16_t *personValue(std::string_view edit) const
    {
        const std::pair<const char *, const char16_t *> values[] = {
            {kCompany, p.company},   {kCity, p.city},   {kStreet, p.street}, {kWww, p.www},     {kName, p.name},
            {kPosition, p.position}, {kPhone, p.phone}, {kMobile, p.mobile}, {kEmail, p.email}, {kInfo, p.tagline},
        };
        // The comparison is by characters, because `edit` is a string_view, so the name may come
        // from elsewhere and need not be one of the constants above. A new contact constant needs
        // a row in this table before codes can use it.
        for (const auto &[name, value] : values)
            if (edit == name)
                return value;
        return nullptr;
    }
    // The offset is fixed at 0.3 mm on both axes, so all shadows on a card fall the same way;
    // callers vary only softness and strength.
    void shadow(EffectShape &shape, float blur = 0.5f, float intensity = 0.45f)
    {
        auto e = std::make_unique<ShadowEffect>();
        e->setDeltaX(0.3f);
        e->setDeltaY(0.3f);
        e->setBlur(blur);
        e->setIntensity(intensity);
        shape.addEffect(std::move(e));
    }

    struct Line {
        // Just the bare name: contacts turns "telephone" into "contact/telephone.emf". Null suits
        // a second line of the same item, such as the city under the street.
        const char *icon; // under cliparts/contact, or null
        const char *field;
        const char16_t *value;
    };
    // Contact lines from (x, y) down by `pitch`; icons stand left of left-aligned lines and
    // right of right-aligned ones.
    void contacts(const std::vector<Line> &lines, float x, float y, float pitch, const Font &f, Color iconColor,
                  TextAlignment align = taLeft)
    {
        // Icons scale with the text and are a little taller than it: a font height of 2.1 gives an
        // icon of about 2.4 mm.
        const float icon = f.height * 1.15f;
        // Needs its own pass, because the text column has to be known before the first line is
        // placed, even if the only icon belongs to a later line.
        bool anyIcon = false;
        for (const Line &line : lines)
            anyIcon = anyIcon || line.icon;
        // In bandLeft x is 33 and the font 2.15 high, so the icon is about 2.47 wide and the texts
        // start at 33 + 2.47 + 1.3 = 36.77. Right-aligned it mirrors: topBar's second list has x =
        // 84 and an icon of about 2.42, so the texts end at about 80.3. With no icons at all, the
        // texts sit at x.
        for (const Line &line : lines) {
            // A line without an icon keeps to the text column of those with one.
            float tx = !anyIcon ? x : align == taRight ? x - icon - 1.3f : x + icon + 1.3f;
            if (line.icon) {
                const std::string file = std::string("contact/") + line.icon + ".emf";
                // Raised by 0.1 mm, as the icon is taller than the text beside it. For
                // right-aligned lists x is the icon's right edge, hence the subtraction.
                art(file.c_str(), align == taRight ? x - icon : x, y - 0.1f, icon, icon, iconColor);
            }
            text(line.field, line.value, tx, y, f, align);
            y += pitch;
        }
    }

    // Headings are bold unless told otherwise; darkOrnament passes 0 to get a regular weight. Body
    // text is regular by default.
    Font head(float h, Color c, std::uint8_t st = fsBold) const { return {s.head, h, st, c}; }
    Font body(float h, Color c, std::uint8_t st = 0) const { return {s.body, h, st, c}; }

    Document &m_doc;
    std::string m_resources;
    const Style &s;
    const Person &p;
    // The size given to the constructor. Layouts mostly use kW and kH directly, but helpers that
    // should suit both orientations need these.
    const float W, H;
};

// Landscape size in millimetres; portrait swaps the two. The fixed offsets in the layouts are laid
// out for this size, so changing it means checking each of them.
constexpr float kW = 90, kH = 50.8f;
// Full-bleed decoration is drawn this large, so it still reaches the edges of a wider or
// taller standard card.
constexpr float kBleedW = 92, kBleedH = 56;

// Moves to the back page itself, so the front must be finished before the call. The caller chooses
// the colours, which lets it swap the front's scheme. Without a tagline the web address moves up
// from 40.5 to 35 to close the gap.
void backWithLogo(Card &c, Color paper, Color ink, bool tagline)
{
    c.side(1);
    c.background(paper);
    c.art(c.s.logo, c.W / 2 - 8, 7, 16, 16, ink);
    c.text(kCompany, c.p.company, c.W / 2, 27, c.head(4.2f, ink), taCenter);
    if (tagline)
        c.text(kInfo, c.p.tagline, c.W / 2, 34, c.body(2.4f, ink, fsItalic), taCenter);
    c.text(kWww, c.p.www, c.W / 2, tagline ? 40.5f : 35, c.body(2.2f, ink), taCenter);
}

// A brand band down the left with the logo; the person and the contacts on the right.
void bandLeft(Document &doc, const std::string &res, int v)
{
    // `v` is a row of kStyles and is not checked; the other layouts do the same, except blank. The
    // logo spans 5.5 to 21.5 and so sits in the middle of the 27 mm band, and the thin stripe
    // continues from 27 to 28.2.
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    c.rect(0, 0, 27, kBleedH, c.s.accent);
    c.art(c.s.logo, 5.5f, 8, 16, 16, c.s.light);
    c.rect(27, 0, 1.2f, kBleedH, c.s.muted);
    c.text(kName, c.p.name, 33, 7, c.head(4.4f, c.s.ink));
    c.text(kPosition, c.p.position, 33, 13.2f, c.body(2.5f, c.s.accent, fsItalic));
    c.text(kCompany, c.p.company, 33, 17.2f, c.body(2.3f, c.s.muted, fsBold));
    c.rect(33, 21.6f, 14, 0.4f, c.s.accent);
    // Five lines from 25 at a pitch of 4.4 put the city at 42.6, which still leaves room above the
    // lower edge at 50.8. A sixth line would start at 47.
    c.contacts({{"telephone", kPhone, c.p.phone},
                {"email", kEmail, c.p.email},
                {"web", kWww, c.p.www},
                {"location", kStreet, c.p.street},
                {nullptr, kCity, c.p.city}},
               33, 25, 4.4f, c.body(2.15f, c.s.ink), c.s.accent);
    backWithLogo(c, c.s.accent, c.s.light, true);
}

// A brand bar across the top with the company; the person below, contacts in two columns.
void topBar(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    // Starting at -1 with a width of 92, the bar ends at 91 and so passes a 90 mm card by 1 mm on
    // both sides. The other full-width bars use the same pair.
    c.rect(-1, 0, kBleedW, 13, c.s.accent);
    c.rect(-1, 13, kBleedW, 0.8f, c.s.muted);
    c.text(kCompany, c.p.company, 6, 4.4f, c.head(3.6f, c.s.light));
    c.art(c.s.logo, 75, 2.5f, 8, 8, c.s.light);
    c.text(kName, c.p.name, 6, 18.5f, c.head(4.4f, c.s.ink));
    c.text(kPosition, c.p.position, 6, 24.6f, c.body(2.5f, c.s.muted, fsItalic));
    const Font f = c.body(2.1f, c.s.ink);
    c.contacts({{"telephone", kPhone, c.p.phone}, {"email", kEmail, c.p.email}, {"web", kWww, c.p.www}}, 6, 32.5f, 4.3f,
               f, c.s.accent);
    // Same top and pitch as the list on the left, so the rows line up at 32.5, 36.8 and 41.1.
    // Being right-aligned at 84, this column grows towards the middle, and long texts on both
    // sides could meet there.
    c.contacts({{"location", kStreet, c.p.street}, {nullptr, kCity, c.p.city}, {"mobile", kMobile, c.p.mobile}}, 84,
               32.5f, 4.3f, f, c.s.accent, taRight);

    c.side(1);
    c.background(c.s.accent);
    c.rect(-1, 37.8f, kBleedW, 0.8f, c.s.muted);
    c.art(c.s.logo, kW / 2 - 9, 6, 18, 18, c.s.light);
    c.text(kCompany, c.p.company, kW / 2, 27, c.head(4.4f, c.s.light), taCenter);
    c.text(kInfo, c.p.tagline, kW / 2, 41.5f, c.body(2.3f, c.s.light, fsItalic), taCenter);
}

// Everything centred on plain paper: the name, a short rule, the position, the contacts.
void centred(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    c.text(kName, c.p.name, kW / 2, 10.5f, c.head(4.6f, c.s.ink), taCenter);
    // The rule is 12 mm wide and starts 6 left of the middle, so it runs from 39 to 51. Rules and
    // logos in centred layouts are placed by half their width like this, while texts get the
    // middle itself as x.
    c.rect(kW / 2 - 6, 17.6f, 12, 0.45f, c.s.accent);
    c.text(kPosition, c.p.position, kW / 2, 19.8f, c.body(2.5f, c.s.muted), taCenter);
    c.text(kCompany, c.p.company, kW / 2, 24.2f, c.body(2.5f, c.s.accent, fsBold), taCenter);
    const Font f = c.body(2.1f, c.s.ink);
    c.text(kPhone, c.p.phone, kW / 2, 33, f, taCenter);
    c.text(kEmail, c.p.email, kW / 2, 37.2f, f, taCenter);
    c.text(kWww, c.p.www, kW / 2, 41.4f, f, taCenter);

    c.side(1);
    c.background(c.s.accent);
    c.text(kCompany, c.p.company, kW / 2, 19.5f, c.head(4.8f, c.s.light), taCenter);
    c.rect(kW / 2 - 6, 27, 12, 0.45f, c.s.light);
    c.text(kWww, c.p.www, kW / 2, 29.5f, c.body(2.3f, c.s.light), taCenter);
}

// A slanted brand stripe on the right carrying the logo.
void diagonal(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    // Both stripes have the same size and turn, with the second 4 mm further right and drawn on
    // top, so the first remains visible only as a narrow edge. They run from -14 to 66 before
    // turning, long enough for their ends to stay off the card.
    c.rect(66, -14, 40, 80, c.s.muted, 18);
    c.rect(70, -14, 40, 80, c.s.accent, 18);
    c.art(c.s.logo, 73, 6, 12, 12, c.s.light);
    c.text(kName, c.p.name, 6, 7, c.head(4.4f, c.s.ink));
    c.text(kPosition, c.p.position, 6, 13.2f, c.body(2.5f, c.s.accent, fsBold));
    c.text(kCompany, c.p.company, 6, 17.2f, c.body(2.3f, c.s.muted));
    c.contacts({{"telephone", kPhone, c.p.phone},
                {"email", kEmail, c.p.email},
                {"web", kWww, c.p.www},
                {"location", kCity, c.p.city}},
               6, 26, 4.4f, c.body(2.1f, c.s.ink), c.s.accent);

    c.side(1);
    c.background(c.s.accent);
    // From -20 to 110 before the turn, so the slanted bar still crosses the full width. It is
    // drawn before the logo and texts, which therefore stay on top where they meet.
    c.rect(-20, 30, 130, 9, c.s.muted, -12);
    c.art(c.s.logo, 8, 8, 14, 14, c.s.light);
    c.text(kCompany, c.p.company, 26, 10.8f, c.head(3.6f, c.s.light));
    c.text(kInfo, c.p.tagline, 26, 16.5f, c.body(2.3f, c.s.light, fsItalic));
}

// A printed frame of clip-art with an ornament, all centred, in a serif face.
void classicFrame(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    // Leaves 2.5 mm on each side and is stretched to fit. The texts must stay inside it, as
    // nothing clips them.
    c.art("frames/double.emf", 2.5f, 2.5f, kW - 5, kH - 5, c.s.accent, true);
    c.text(kName, c.p.name, kW / 2, 8.5f, c.head(4.4f, c.s.ink), taCenter);
    c.art("dividers/diamond.emf", kW / 2 - 12, 15, 24, 2.4f, c.s.muted);
    c.text(kPosition, c.p.position, kW / 2, 18.8f, c.body(2.5f, c.s.accent, fsItalic), taCenter);
    c.text(kCompany, c.p.company, kW / 2, 23.2f, c.body(2.5f, c.s.ink, fsBold), taCenter);
    const Font f = c.body(2.1f, c.s.ink);
    // Street and city share a line around the middle: the street ends at 43.5 and the city starts
    // at 46.5, which keeps a 3 mm gap. Each grows outwards when the user's text is longer, so they
    // cannot run into each other.
    c.text(kStreet, c.p.street, kW / 2 - 1.5f, 30.5f, f, taRight);
    c.text(kCity, c.p.city, kW / 2 + 1.5f, 30.5f, f);
    c.text(kPhone, c.p.phone, kW / 2, 34.6f, f, taCenter);
    c.text(kEmail, c.p.email, kW / 2, 38.7f, c.body(2.1f, c.s.accent, fsItalic), taCenter);

    c.side(1);
    c.background(c.s.paper);
    c.art("frames/double.emf", 2.5f, 2.5f, kW - 5, kH - 5, c.s.accent, true);
    c.art(c.s.logo, kW / 2 - 7, 8, 14, 14, c.s.muted);
    c.text(kCompany, c.p.company, kW / 2, 25, c.head(4, c.s.ink), taCenter);
    c.text(kInfo, c.p.tagline, kW / 2, 31.5f, c.body(2.4f, c.s.accent, fsItalic), taCenter);
    c.text(kWww, c.p.www, kW / 2, 37, c.body(2.1f, c.s.ink), taCenter);
}

// A picture background with a translucent white panel holding the text.
void photoPanel(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    // Takes the place of the plain background, so the style must have a backdrop; a null one is
    // not handled.
    c.backdrop(c.s.backdrop);
    // At 222 of 255 the panel is about 87% opaque: the picture shows faintly while the text stays
    // readable. It ends at x = 64, which leaves the logo from 68 to 84 on the bare picture.
    auto &panel = c.polygon<RoundRectShape>("panel", 4, 4, 60, kH - 8, c.s.paper, 0, 222);
    panel.setCornerWidth(2);
    panel.setCornerHeight(2);
    c.text(kName, c.p.name, 8, 8, c.head(4.3f, c.s.ink));
    c.text(kPosition, c.p.position, 8, 14, c.body(2.4f, c.s.muted, fsBold));
    c.text(kCompany, c.p.company, 8, 18, c.body(2.3f, c.s.ink));
    c.rect(8, 22.3f, 12, 0.4f, c.s.muted);
    c.contacts({{"telephone", kPhone, c.p.phone}, {"email", kEmail, c.p.email}, {"web", kWww, c.p.www}}, 8, 25.5f, 4.4f,
               c.body(2.1f, c.s.ink), c.s.muted);
    c.text(kCity, c.p.city, 8, 39.4f, c.body(2.1f, c.s.ink, fsItalic));
    // Centred in height, at 25.4 - 8 = 17.4. The light logo stands directly on the picture, and
    // the shadow keeps it visible where the picture is light too.
    auto &logo = c.art(c.s.logo, 68, kH / 2 - 8, 16, 16, c.s.light);
    c.shadow(logo, 0.6f, 0.5f);

    // The back: the logo on a disc and the company on a band of the brand colour, readable
    // on a light picture as on a dark one.
    c.side(1);
    c.backdrop(c.s.backdrop);
    // Disc and logo share the centre (45, 14): the disc is 20 wide from 35, the logo 13 wide from
    // 38.5. The disc uses `muted`, not `accent`, so styles for this layout need a muted colour on
    // which `light` can be read.
    auto &disc = c.ellipse(kW / 2 - 10, 4, 20, 20, c.s.muted, 240);
    c.shadow(disc, 0.6f, 0.35f);
    c.art(c.s.logo, kW / 2 - 6.5f, 7.5f, 13, 13, c.s.light);
    auto &band = c.rect(-1, 28, kBleedW, 14.5f, c.s.muted, 0, 230);
    c.shadow(band, 0.6f, 0.3f);
    c.text(kCompany, c.p.company, kW / 2, 30, c.head(4.4f, c.s.light), taCenter);
    c.text(kWww, c.p.www, kW / 2, 37, c.body(2.2f, c.s.light), taCenter);
}

// Contacts in a dark band along the bottom, the person above it.
void bottomBand(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    // The height of 56 - 33 = 23 takes the band to 56, beyond the lower edge at 50.8. The stripe
    // drawn next ends exactly where the band begins.
    c.rect(-1, 33, kBleedW, kBleedH - 33, c.s.accent);
    c.rect(-1, 32.2f, kBleedW, 0.8f, c.s.muted);
    c.art(c.s.logo, 6, 6, 11, 11, c.s.accent);
    c.text(kName, c.p.name, 20.5f, 6.2f, c.head(4.3f, c.s.ink));
    c.text(kPosition, c.p.position, 20.5f, 12.2f, c.body(2.4f, c.s.muted, fsItalic));
    c.text(kCompany, c.p.company, 20.5f, 19.5f, c.body(2.3f, c.s.accent, fsBold));
    c.text(kStreet, c.p.street, 20.5f, 23.6f, c.body(2.1f, c.s.ink));
    c.text(kCity, c.p.city, 20.5f, 27.4f, c.body(2.1f, c.s.ink));
    // These texts and their icons stand on the dark band, so both use `light`, unlike the lines
    // above it. The two lists share their rows at 37 and 41.4; the left one has from 6 to 40 for
    // its texts.
    const Font f = c.body(2.05f, c.s.light);
    c.contacts({{"telephone", kPhone, c.p.phone}, {"mobile", kMobile, c.p.mobile}}, 6, 37, 4.4f, f, c.s.light);
    c.contacts({{"email", kEmail, c.p.email}, {"web", kWww, c.p.www}}, 40, 37, 4.4f, f, c.s.light);

    c.side(1);
    c.background(c.s.accent);
    c.rect(-1, 0, kBleedW, 3, c.s.muted);
    c.art(c.s.logo, kW / 2 - 8, 9, 16, 16, c.s.light);
    c.text(kCompany, c.p.company, kW / 2, 29, c.head(4.4f, c.s.light), taCenter);
    c.text(kWww, c.p.www, kW / 2, 37, c.body(2.2f, c.s.light), taCenter);
}

// Two overlapping circles of the brand colours breaking out of the top right corner.
void circles(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    // The first circle has its centre at (85, 7) and radius 23, the second at (91, 44) and radius
    // 16. The centres are about 37.5 apart and the radii add up to 39, so they overlap slightly,
    // and the second one's opacity of 200 lets the first show through.
    c.ellipse(62, -16, 46, 46, c.s.accent, 235);
    c.ellipse(75, 28, 32, 32, c.s.muted, 200);
    c.art(c.s.logo, 72, 4, 14, 14, c.s.light);
    c.text(kName, c.p.name, 6, 7, c.head(3.9f, c.s.ink));
    c.text(kPosition, c.p.position, 6, 13.2f, c.body(2.5f, c.s.accent, fsBold));
    c.text(kCompany, c.p.company, 6, 17.2f, c.body(2.3f, c.s.muted));
    c.contacts({{"telephone", kPhone, c.p.phone},
                {"email", kEmail, c.p.email},
                {"web", kWww, c.p.www},
                {"location", kStreet, c.p.street},
                {nullptr, kCity, c.p.city}},
               6, 25, 4.4f, c.body(2.1f, c.s.ink), c.s.accent);

    c.side(1);
    c.background(c.s.accent);
    c.ellipse(-14, 24, 40, 40, c.s.muted, 200);
    c.ellipse(70, -12, 30, 30, c.s.light, 60);
    c.art(c.s.logo, kW / 2 - 8, 8, 16, 16, c.s.light);
    c.text(kCompany, c.p.company, kW / 2, 28, c.head(4.4f, c.s.light), taCenter);
    c.text(kWww, c.p.www, kW / 2, 35.5f, c.body(2.2f, c.s.light), taCenter);
}

// The card split in a dark half with the name and a light half with the contacts.
void split(Document &doc, const std::string &res, int v)
{
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    // Runs from -1 to 43, so the right column at 47 keeps 4 mm of distance. The name has to fit
    // between 4.5 and 43, which is why its height is only 3 here.
    c.rect(-1, 0, 44, kBleedH, c.s.accent);
    c.art(c.s.logo, 4.5f, 6, 9, 9, c.s.light);
    c.text(kName, c.p.name, 4.5f, 20, c.head(3, c.s.light));
    c.text(kPosition, c.p.position, 4.5f, 25.2f, c.body(2.1f, c.s.light, fsItalic));
    c.rect(4.5f, 30, 10, 0.5f, c.s.muted);
    c.text(kCompany, c.p.company, 47, 7.2f, c.head(2.5f, c.s.accent));
    c.contacts({{"telephone", kPhone, c.p.phone},
                {"email", kEmail, c.p.email},
                {"web", kWww, c.p.www},
                {"location", kStreet, c.p.street},
                {nullptr, kCity, c.p.city}},
               47, 16, 4.6f, c.body(1.9f, c.s.ink), c.s.muted);

    c.side(1);
    c.background(c.s.paper);
    // Only the part from 62 to 90 is on the card; the rest of the width is bleed. The texts end at
    // 57, 5 mm before the block, and grow to the left.
    c.rect(62, 0, kBleedW, kBleedH, c.s.accent);
    c.art(c.s.logo, 69, kH / 2 - 7, 14, 14, c.s.light);
    c.text(kCompany, c.p.company, 57, kH / 2 - 3.6f, c.head(3.4f, c.s.accent), taRight);
    c.text(kInfo, c.p.tagline, 57, kH / 2 + 1.8f, c.body(2.1f, c.s.muted, fsItalic), taRight);
}

// A dark card with a thin metallic border, centred serif text and an ornament.
void darkOrnament(Document &doc, const std::string &res, int v)
{
    // How dark the card is depends on the style's paper: rows 21 and 22 are dark, while row 19
    // gives a cream card with the same gold lines. The border and name use `light`, so it must
    // stand out from the paper as well as from the accent.
    Card c(doc, res, kStyles[v], kW, kH);
    c.background(c.s.paper);
    auto &border = c.polygon<RectangleShape>("border", 3, 3, kW - 6, kH - 6, c.s.paper);
    // Card::polygon returns a filled shape without an outline, so a border has to reverse both
    // settings. Left as it came, it would be a plain rectangle in the paper's colour and could not
    // be seen.
    border.setUseFill(false);
    border.setUseOutline(true);
    border.setOutlineColor(c.s.light);
    border.setOutlineWidth(0.3f);
    c.text(kName, c.p.name, kW / 2, 10, c.head(4.6f, c.s.light, 0), taCenter);
    c.art("dividers/knots.emf", kW / 2 - 13, 17, 26, 2.6f, c.s.light);
    c.text(kPosition, c.p.position, kW / 2, 21.5f, c.body(2.4f, c.s.muted, fsItalic), taCenter);
    c.text(kCompany, c.p.company, kW / 2, 25.8f, c.body(2.4f, c.s.ink), taCenter);
    const Font f = c.body(2.05f, c.s.ink);
    c.text(kPhone, c.p.phone, kW / 2, 33, f, taCenter);
    c.text(kEmail, c.p.email, kW / 2, 37.1f, f, taCenter);
    c.text(kWww, c.p.www, kW / 2, 41.2f, c.body(2.05f, c.s.light), taCenter);

    c.side(1);
    c.background(c.s.paper);
    auto &inner = c.polygon<RectangleShape>("border", 3, 3, kW - 6, kH - 6, c.s.paper);
    inner.setUseFill(false);
    inner.setUseOutline(true);
    inner.setOutlineColor(c.s.light);
    inner.setOutlineWidth(0.3f);
    c.art(c.s.logo, kW / 2 - 10, 8, 20, 14, c.s.light);
    c.text(kCompany, c.p.company, kW / 2, 26, c.head(4.6f, c.s.light, 0), taCenter);
    c.text(kInfo, c.p.tagline, kW / 2, 33, c.body(2.3f, c.s.muted, fsItalic), taCenter);
}

// A tall card: the logo on top, everything centred.
void portrait(Document &doc, const std::string &res, int v)
{
    // The sides are swapped, so centring uses the local `w` and not kW. The top block is w + 4 =
    // 54.8 wide from -1 and reaches 53.8, past the edge at 50.8; the landscape bleed constants are
    // not used here.
    const float w = kH, h = kW;
    Card c(doc, res, kStyles[v], w, h);
    c.background(c.s.paper);
    c.rect(-1, 0, w + 4, 30, c.s.accent);
    c.art(c.s.logo, w / 2 - 8, 7, 16, 16, c.s.light);
    c.text(kName, c.p.name, w / 2, 37, c.head(3.4f, c.s.ink), taCenter);
    c.text(kPosition, c.p.position, w / 2, 43, c.body(2.3f, c.s.accent, fsItalic), taCenter);
    c.rect(w / 2 - 5, 48.5f, 10, 0.45f, c.s.muted);
    c.text(kCompany, c.p.company, w / 2, 51.5f, c.body(2.3f, c.s.ink, fsBold), taCenter);
    // Smaller than the contact text of the landscape cards because a line has only 50.8 mm. A
    // longer centred text grows by equal amounts on both sides, so it runs off both edges at once.
    const Font f = c.body(1.9f, c.s.ink);
    c.text(kPhone, c.p.phone, w / 2, 62, f, taCenter);
    c.text(kEmail, c.p.email, w / 2, 66, f, taCenter);
    c.text(kWww, c.p.www, w / 2, 70, f, taCenter);
    c.text(kCity, c.p.city, w / 2, 74, f, taCenter);

    c.side(1);
    c.background(c.s.accent);
    c.art(c.s.logo, w / 2 - 10, 26, 20, 20, c.s.light);
    c.text(kCompany, c.p.company, w / 2, 52, c.head(2.8f, c.s.light), taCenter);
    c.text(kWww, c.p.www, w / 2, 59, c.body(2, c.s.light), taCenter);
}

// Plain layouts of linked texts for the card creator to start from: variant 0 left
// aligned, 1 centred, 2 right aligned, 3 two columns.
void blank(Document &doc, const std::string &res, int v)
{
    // Here `v` picks the arrangement, not the style, which is always row 31. It must not be given
    // a style number: a value other than 0, 1 or 3 falls through to the right-aligned form.
    Card c(doc, res, kStyles[31], kW, kH);
    c.background(c.s.paper);
    const Font big = c.head(4.2f, c.s.ink), mid = c.body(2.4f, c.s.muted), small = c.body(2.1f, c.s.ink);
    if (v == 3) {
        c.text(kName, c.p.name, 6, 8, big);
        c.text(kPosition, c.p.position, 6, 14, mid);
        c.text(kPhone, c.p.phone, 6, 33.5f, small);
        c.text(kEmail, c.p.email, 6, 37.5f, small);
        c.text(kWww, c.p.www, 6, 41.5f, small);
        c.text(kCompany, c.p.company, 84, 33.2f, c.body(2.4f, c.s.ink, fsBold), taRight);
        c.text(kStreet, c.p.street, 84, 37.5f, small, taRight);
        c.text(kCity, c.p.city, 84, 41.5f, small, taRight);
    } else {
        const TextAlignment a = v == 0 ? taLeft : v == 1 ? taCenter : taRight;
        // The margins mirror each other: 6 from the left edge, and 84 is 6 from the right edge of
        // 90. One x and one alignment then serve all seven lines. This form leaves out the street,
        // which only the two-column one shows.
        const float x = v == 0 ? 6 : v == 1 ? kW / 2 : 84;
        c.text(kName, c.p.name, x, 8, big, a);
        c.text(kPosition, c.p.position, x, 14, mid, a);
        c.text(kCompany, c.p.company, x, 19, c.body(2.4f, c.s.ink, fsBold), a);
        c.text(kPhone, c.p.phone, x, 30, small, a);
        c.text(kEmail, c.p.email, x, 34, small, a);
        c.text(kWww, c.p.www, x, 38, small, a);
        c.text(kCity, c.p.city, x, 42, small, a);
    }
    c.side(1);
    c.background(c.s.paper);
    c.text(kCompany, c.p.company, kW / 2, 21, c.head(4.2f, c.s.ink), taCenter);
    c.text(kWww, c.p.www, kW / 2, 28, c.body(2.2f, c.s.muted), taCenter);
}

// The backs that carry a code, in three looks: 0 the code on a white card beside the
// brand; 1 the code centred on the paper above its address; 2 the code on a metallic
// ground on a dark card.
void codeBack(Card &c, int look, CodeContentMode mode, const char16_t *caption)
{
    // Switches page itself and draws over whatever is there, so the caller has to empty the back
    // first. A `look` other than 0 or 1 gives the third form.
    c.side(1);
    const Color dark = rgb(20, 20, 24), white = rgb(255, 255, 255);
    if (look == 0) {
        c.background(c.s.accent);
        auto &panel = c.polygon<RoundRectShape>("panel", 53, 5.5f, 31, kH - 11, white);
        panel.setCornerWidth(2.5f);
        panel.setCornerHeight(2.5f);
        c.shadow(panel, 0.6f, 0.3f);
        // Always near-black on white, whatever the style, so it scans on any accent colour. The
        // code runs from 56 to 81, so its middle is 68.5, where the caption is centred; the panel
        // from 53 to 84 leaves 3 mm of white at the sides.
        c.code(56, 7.5f, 25, mode, dark, white);
        c.text(nullptr, caption, 68.5f, 33.6f, c.body(1.75f, c.s.accent, fsBold), taCenter);
        c.art(c.s.logo, 8, 9, 14, 14, c.s.light);
        c.text(kCompany, c.p.company, 8, 26, c.head(3.4f, c.s.light));
        c.rect(8, 32, 12, 0.4f, c.s.light);
        c.text(kWww, c.p.www, 8, 34.5f, c.body(2.05f, c.s.light));
    } else if (look == 1) {
        c.background(c.s.paper);
        c.rect(-1, 0, kBleedW, 2.2f, c.s.accent);
        c.rect(-1, kH - 2.2f, kBleedW, kBleedH, c.s.accent);
        // The style's own colours are used here, so this look needs dark ink on light paper. The
        // designs that use it have styles 1 and 14, which both fit.
        c.code(kW / 2 - 12, 5.5f, 24, mode, c.s.ink, c.s.paper);
        c.text(nullptr, caption, kW / 2, 31, c.body(1.8f, c.s.muted), taCenter);
        c.text(kWww, c.p.www, kW / 2, 35, c.head(2.6f, c.s.accent), taCenter);
        c.art(c.s.logo, 7, 7, 10, 10, c.s.accent);
        c.text(kCompany, c.p.company, kW / 2, 41.2f, c.body(1.9f, c.s.ink), taCenter);
    } else {
        c.background(c.s.paper);
        auto &border = c.polygon<RectangleShape>("border", 3, 3, kW - 6, kH - 6, c.s.paper);
        border.setUseFill(false);
        border.setUseOutline(true);
        border.setOutlineColor(c.s.light);
        border.setOutlineWidth(0.3f);
        auto &ground = c.polygon<RoundRectShape>("panel", 9, 9.4f, 32, 32, c.s.light);
        ground.setCornerWidth(1.5f);
        ground.setCornerHeight(1.5f);
        // The roles are turned round: on a dark card the paper colour draws the modules and the
        // metallic colour is the ground, so the code is still dark on light. With style 21 that is
        // (20, 20, 22) on (212, 176, 92). The panel is 1 mm larger on each side in the same
        // colour, which widens the plain margin.
        c.code(10, 10.4f, 30, mode, c.s.paper, c.s.light);
        c.art(c.s.logo, 56, 9, 20, 13, c.s.light);
        c.text(kCompany, c.p.company, 66, 25, c.head(3.4f, c.s.light, 0), taCenter);
        c.art("dividers/knots.emf", 56, 30.5f, 20, 2, c.s.light);
        c.text(nullptr, caption, 66, 34.5f, c.body(1.9f, c.s.muted, fsItalic), taCenter);
    }
}

// A design's front with a back carrying a code in place of its own back.
template <void (*Front)(Document &, const std::string &, int), int Look, CodeContentMode Mode>
void withCode(Document &doc, const std::string &res, int v)
{
    // Draws both sides, and its own Card is gone when it returns. The second Card sets the same
    // size and names again without touching the shapes, so the front stays. This works only for
    // landscape layouts whose number is a style: after portrait the pages would be resized to
    // landscape, and blank's number would be read as a style row.
    Front(doc, res, v);
    Card c(doc, res, kStyles[v], kW, kH);
    c.side(1);
    // Empties the back only, as page 1 is current. Removing from the end means no remaining shape
    // changes its index on the way.
    while (doc.shapeCount() > 0)
        doc.deleteShapeAt(doc.shapeCount() - 1);
    // Contact modes such as VCard and MeCard take the last text, and so would a mode added later,
    // until it gets a case of its own.
    const char16_t *caption = Mode == CodeContentMode::WebAddress  ? u"Scan to visit our website"
                              : Mode == CodeContentMode::Email     ? u"Scan to write to me"
                              : Mode == CodeContentMode::Telephone ? u"Scan to call me"
                                                                   : u"Scan to save my contact";
    codeBack(c, Look, Mode, caption);
}

using Build = void (*)(Document &, const std::string &, int);

// A row holds the set, category, display name, layout and the number passed to that layout. For
// all layouts but blank the number is a kStyles row and has to suit the layout: photoPanel needs a
// backdrop, for instance. withCode keeps its look and mode as template arguments, so each
// combination is an ordinary function that fits Build.
std::vector<TemplateDesign> makeDesigns()
{
    // Fills in the "templates" set, which the long first part of the list shares. The "new" and
    // "newblank" entries spell out their set instead.
    const auto t = [](const char *category, const char *name, Build build, int style) {
        return TemplateDesign{"templates", category, name, build, style};
    };
    return {
        t("Corporate", "Navy Band", bandLeft, 0),
        t("Corporate", "Teal Header", topBar, 1),
        t("Corporate", "Slate Footer", bottomBand, 2),
        t("Corporate", "Crimson Slant", diagonal, 3),
        t("Corporate", "Blue Circles", circles, 4),
        t("Corporate", "Graphite Split", split, 5),
        t("Creative", "Orange Slant", diagonal, 6),
        t("Creative", "Magenta Circles", circles, 7),
        t("Creative", "Night Lights", photoPanel, 8),
        t("Creative", "Coral Dots", photoPanel, 9),
        t("Creative", "Purple Header", topBar, 10),
        t("Creative", "Triangles", photoPanel, 11),
        t("Minimal", "Black Line", centred, 12),
        t("Minimal", "Blue Line", centred, 13),
        t("Minimal", "Sage Band", bandLeft, 14),
        t("Minimal", "Sand Split", split, 15),
        t("Minimal", "Light Grey", topBar, 16),
        t("Classic", "Burgundy Frame", classicFrame, 17),
        t("Classic", "Forest Frame", classicFrame, 18),
        t("Classic", "Navy and Gold", darkOrnament, 19),
        t("Classic", "Ink Serif", centred, 20),
        t("Classic", "Warm Sun", classicFrame, 33),
        t("Elegant", "Black and Gold", darkOrnament, 21),
        t("Elegant", "Plum and Silver", darkOrnament, 22),
        t("Elegant", "Cream Frame", classicFrame, 23),
        t("Elegant", "Marble", photoPanel, 24),
        t("Elegant", "Linen", photoPanel, 25),
        t("Nature", "Mint Meadow", photoPanel, 26),
        t("Nature", "Green Leaf", bandLeft, 27),
        t("Nature", "Earth Tones", bottomBand, 28),
        t("Nature", "Sky Waves", photoPanel, 29),
        t("Nature", "Ocean", circles, 30),
        t("Nature", "Dawn", photoPanel, 32),
        t("Codes", "Navy Contact Code", withCode<bandLeft, 0, CodeContentMode::VCard>, 0),
        t("Codes", "Teal Website Code", withCode<topBar, 1, CodeContentMode::WebAddress>, 1),
        t("Codes", "Gold Contact Code", withCode<darkOrnament, 2, CodeContentMode::MeCard>, 21),
        t("Codes", "Sage Contact Code", withCode<centred, 1, CodeContentMode::VCard>, 14),
        t("Codes", "Orange Mail Code", withCode<diagonal, 0, CodeContentMode::Email>, 6),
        t("Codes", "Ocean Website Code", withCode<circles, 0, CodeContentMode::WebAddress>, 30),
        {"new", "Landscape", "Blue Band", bandLeft, 4},
        {"new", "Landscape", "Dark Header", topBar, 5},
        {"new", "Landscape", "Simple Centred", centred, 16},
        {"new", "Landscape", "Orange Circles", circles, 6},
        {"new", "Portrait", "Teal Portrait", portrait, 1},
        {"new", "Portrait", "Crimson Portrait", portrait, 3},
        {"new", "Portrait", "Sage Portrait", portrait, 14},
        {"newblank", "Plain", "Left Aligned", blank, 0},
        {"newblank", "Plain", "Centred", blank, 1},
        {"newblank", "Plain", "Right Aligned", blank, 2},
        {"newblank", "Plain", "Two Columns", blank, 3},
    };
}

} // namespace

// The list is built on the first call and then kept until the program ends, so references to its
// entries stay valid. Initialising the local static is thread-safe in C++.
const std::vector<TemplateDesign> &templateDesigns()
{
    static const std::vector<TemplateDesign> designs = makeDesigns();
    return designs;
}

// `variant` is passed on without interpretation; its meaning belongs to the layout. Exceptions
// from drawing reach the caller, and the document then holds whatever was drawn up to that point.
// Shapes already in the document are not removed, so pass an empty one.
void buildTemplate(const TemplateDesign &design, Document &document, const std::string &resourcesDir)
{
    design.build(document, resourcesDir, design.variant);
}

void buildNoImageCard(Document &document)
{
    // The resources folder can be empty because no clip-art is drawn here. The card still gets two
    // pages, of which the back stays without shapes.
    Card c(document, {}, kStyles[16], kW, kH);
    c.background(rgb(232, 232, 234));
    auto &frame = c.polygon<RectangleShape>("frame", 4, 4, kW - 8, kH - 8, rgb(232, 232, 234));
    frame.setUseFill(false);
    frame.setUseOutline(true);
    frame.setOutlineColor(rgb(170, 170, 176));
    frame.setOutlineWidth(0.6f);
    // Not linked to a contact field, so it is named "text" and carries no tag. The top edge is
    // 25.4 - 3.5 = 21.9, which puts the 6 mm text around the middle of the card.
    c.text(nullptr, u"No preview", kW / 2, kH / 2 - 3.5f, c.head(6, rgb(150, 150, 156), 0), taCenter);
}

} // namespace vellora

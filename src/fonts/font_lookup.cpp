#include "fonts/font_lookup.h"
#include "fonts/font_warmup.h"

#include "fonts/font_face.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vellora {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct StandIn {
    std::string_view family;
    std::string_view freeFamily;
};

constexpr std::array kStandIns{
    StandIn{"Arial", "Liberation Sans"},
    StandIn{"Helvetica", "Liberation Sans"},
    StandIn{"Times New Roman", "Liberation Serif"},
    StandIn{"Times", "Liberation Serif"},
    StandIn{"Courier New", "Liberation Mono"},
    StandIn{"Courier", "Liberation Mono"},
};

[[noreturn]] void fail(std::string_view name)
{
    throw FontError("Unable to create font with name \"" + std::string(name) + "\"");
}

struct PatternDeleter {
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

FontMatch matchFamilies(std::string_view name, const std::string &family, std::string_view standIn,
                        std::uint8_t style)
{
    const bool bold = (style & fsfBold) != 0;
    const bool italic = (style & fsfItalic) != 0;

    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        fail(name);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    if (!standIn.empty()) {
        // Named as a second choice, so the stand-in is found even where the configuration
        // carries no alias for the proprietary name.
        const std::string s(standIn);
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(s.c_str()));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found)
        fail(name);

    FontMatch m;
    FcChar8 *file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
        fail(name);
    m.file = reinterpret_cast<const char *>(file);
    int index = 0;
    if (FcPatternGetInteger(found.get(), FC_INDEX, 0, &index) == FcResultMatch)
        m.index = index;

    FcChar8 *value = nullptr;
    for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string_view got(reinterpret_cast<const char *>(value));
        if (i == 0)
            m.family = std::string(got);
        if (equalsIgnoreCase(got, family) || (!standIn.empty() && equalsIgnoreCase(got, standIn)))
            m.exact = true;
    }

    // The match echoes the requested weight and slant; whether the file really has them
    // is read from the face itself when it is opened.
    m.bold = bold;
    m.italic = italic;
    return m;
}

FontMatch match(std::string_view name, std::uint8_t style)
{
    static const bool ready = FcInit() == FcTrue;
    if (!ready)
        fail(name);

    // fontconfig reads names as C strings: anything after an embedded NUL is not part of it.
    const std::string family(name.substr(0, name.find('\0')));
    const std::string_view standIn = metricStandIn(family);
    FontMatch m = matchFamilies(name, family, standIn, style);
    if (standIn.empty() || equalsIgnoreCase(m.family, family))
        return m;
    // Without the proprietary face itself, the configuration may alias it to whichever clone
    // happens to be installed (a printing package brings its own); our stand-in is asked for
    // by name so a card comes out the same on every machine.
    const std::string s(standIn);
    FontMatch own = matchFamilies(name, s, {}, style);
    if (!equalsIgnoreCase(own.family, s))
        return m;
    own.exact = true;
    return own;
}

} // namespace

std::mutex &fontLibraryMutex()
{
    // Never destroyed: faces released during static destruction still take it.
    static std::mutex *mutex = new std::mutex;
    return *mutex;
}

namespace {

struct FontWarmup {
    std::thread thread;
    ~FontWarmup()
    {
        if (thread.joinable())
            thread.join();
    }
};

FontWarmup &fontWarmup()
{
    static FontWarmup warmup;
    return warmup;
}

} // namespace

void prepareFontLookup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            fontWarmup().thread = std::thread([] { (void)readFontConfiguration(); });
        } catch (const std::system_error &) {
            // No thread to spare: the first lookup reads the configuration itself.
        }
    });
}

bool readFontConfiguration()
{
    const std::lock_guard lock(fontLibraryMutex());
    return FcInit() == FcTrue;
}

std::string_view metricStandIn(std::string_view family)
{
    for (const StandIn &s : kStandIns)
        if (equalsIgnoreCase(s.family, family))
            return s.freeFamily;
    return {};
}

FontMatch lookupFont(std::string_view name, std::uint8_t style)
{
    // Matching costs a walk over every installed font; a document asks for the same few
    // typefaces again and again.
    static std::map<std::pair<std::string, std::uint8_t>, FontMatch> remembered;
    const std::uint8_t key = style & (fsfBold | fsfItalic);
    auto it = remembered.find({std::string(name), key});
    if (it != remembered.end())
        return it->second;
    FontMatch m = match(name, key);
    if (remembered.size() >= 256)
        remembered.clear();
    remembered.emplace(std::pair{std::string(name), key}, m);
    return m;
}

} // namespace vellora

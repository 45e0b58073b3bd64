#include "fonts/text_shaping.h"

#include "fonts/arabic_forms.h"
#include "fonts/text_shaping_map.h"

#include <fribidi.h>

#include <vector>

namespace vellora {
namespace {

constexpr char16_t kLam = u'\u0644';
constexpr char16_t kShapedFirst = u'\u0621';
constexpr char16_t kShapedLast = u'\u06D3';

bool isShapedRange(char16_t c) { return c >= kShapedFirst && c <= kShapedLast; }

// The lam-alef ligature a lam followed by this alef forms, or 0.
char16_t lamAlef(char16_t alef)
{
    switch (alef) {
    case u'\u0622':
        return u'\uFEF5';
    case u'\u0623':
        return u'\uFEF7';
    case u'\u0625':
        return u'\uFEF9';
    case u'\u0627':
        return u'\uFEFB';
    default:
        return 0;
    }
}

bool isLamAlef(char16_t c) { return c == u'\uFEF5' || c == u'\uFEF7' || c == u'\uFEF9' || c == u'\uFEFB'; }

// Whether the following character connects backwards to its predecessor.
bool joinsBackwards(char16_t next)
{
    if (!isShapedRange(next) && !isLamAlef(next))
        return false;
    const ArabicForms *row = arabicForms(next);
    return row && (row->final != 0 || row->medial != 0);
}

bool isSurrogatePair(std::u16string_view s, std::size_t i)
{
    return i + 1 < s.size() && s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

// Bidi classes that make a line need reordering: strong right-to-left letters, the
// right-to-left embeddings, overrides and isolates, and Arabic-Indic digits.
bool needsReordering(FriBidiCharType type) { return FRIBIDI_IS_RTL(type) || type == FRIBIDI_TYPE_AN; }

} // namespace

std::u16string shapeArabic(std::u16string_view text)
{
    std::vector<std::uint32_t> source;
    return shapeArabicMapped(text, source);
}

std::u16string shapeArabicMapped(std::u16string_view text, std::vector<std::uint32_t> &source)
{
    std::u16string out;
    out.reserve(text.size());
    source.clear();
    source.reserve(text.size());
    bool previousJoins = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        source.push_back(std::uint32_t(i));
        char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        if (c == kLam && lamAlef(next) != 0) {
            c = lamAlef(next);
            ++i; // the alef is part of the ligature
        }
        if (isLamAlef(c)) {
            const ArabicForms *row = arabicForms(c);
            out.push_back(previousJoins && row->final ? row->final : row->isolated);
            previousJoins = false;
            continue;
        }
        const ArabicForms *row = isShapedRange(c) ? arabicForms(c) : nullptr;
        if (!row) {
            out.push_back(c);
            previousJoins = false;
            continue;
        }
        const bool nextJoins = joinsBackwards(next);
        char16_t form = c;
        if (previousJoins && nextJoins && row->medial)
            form = row->medial;
        else if (nextJoins && row->initial)
            form = row->initial;
        else if (previousJoins && row->final)
            form = row->final;
        else if (row->isolated)
            form = row->isolated;
        out.push_back(form);
        previousJoins = (row->initial || row->medial) && nextJoins;
    }
    return out;
}

std::u16string shapeForDisplay(std::u16string_view text)
{
    std::u16string shaped = shapeArabic(text);

    // Most lines hold no character before Hebrew; they need no bidi analysis at all.
    bool candidate = false;
    for (char16_t c : shaped) {
        if (c >= 0x0590) {
            candidate = true;
            break;
        }
    }
    if (!candidate)
        return shaped;

    // Code points, and where each starts in the UTF-16 string.
    std::vector<FriBidiChar> chars;
    std::vector<std::uint32_t> starts;
    chars.reserve(shaped.size());
    starts.reserve(shaped.size());
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        starts.push_back(std::uint32_t(i));
        if (isSurrogatePair(shaped, i)) {
            chars.push_back(0x10000 + ((FriBidiChar(shaped[i]) - 0xD800) << 10) + (shaped[i + 1] - 0xDC00));
            ++i;
        } else {
            chars.push_back(shaped[i]);
        }
    }
    const auto len = FriBidiStrIndex(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    fribidi_get_bidi_types(chars.data(), len, types.data());
    bool rtl = false;
    for (FriBidiCharType t : types)
        rtl = rtl || needsReordering(t);
    if (!rtl)
        return shaped;

    std::vector<FriBidiBracketType> brackets(chars.size());
    fribidi_get_bracket_types(chars.data(), len, types.data(), brackets.data());
    // The paragraph direction follows its first strong character, left-to-right without one.
    FriBidiParType base = FRIBIDI_PAR_ON;
    std::vector<FriBidiLevel> levels(chars.size());
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
        return shaped;
    // Brackets and similar pairs inside right-to-left runs are mirrored so that they still
    // open and close the right way once the run is reversed.
    fribidi_shape_mirroring(levels.data(), len, chars.data());
    std::vector<FriBidiStrIndex> map(chars.size());
    for (FriBidiStrIndex i = 0; i < len; ++i)
        map[i] = i;
    // Marks stay after their base letter, so a mark drawn at the pen lands on its letter.
    if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), len, 0, base, levels.data(), nullptr,
                             map.data()) == 0)
        return shaped;

    std::u16string out;
    out.reserve(shaped.size());
    for (FriBidiStrIndex v = 0; v < len; ++v) {
        const FriBidiStrIndex logical = map[v];
        const FriBidiChar c = chars[logical];
        if (c >= 0x10000) {
            out.append(shaped, starts[logical], 2);
        } else {
            out.push_back(char16_t(c));
        }
    }
    out.resize(shaped.size());
    return out;
}

} // namespace vellora

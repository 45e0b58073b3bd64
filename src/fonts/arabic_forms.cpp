#include "fonts/arabic_forms.h"

#include <algorithm>
#include <array>

namespace vellora {
namespace {

// Letter, isolated, final, initial, medial (Arabic Presentation Forms-A and -B). Tatweel
// stands for itself and never joins; the lam-alef ligatures are their own isolated forms.
constexpr std::array<ArabicForms, 79> kRows{{
    {u'\u0621', u'\uFE80', 0, 0, 0},                         // Arabic Letter Hamza
    {u'\u0622', u'\uFE81', u'\uFE82', 0, 0},                 // Arabic Letter Alef With Madda Above
    {u'\u0623', u'\uFE83', u'\uFE84', 0, 0},                 // Arabic Letter Alef With Hamza Above
    {u'\u0624', u'\uFE85', u'\uFE86', 0, 0},                 // Arabic Letter Waw With Hamza Above
    {u'\u0625', u'\uFE87', u'\uFE88', 0, 0},                 // Arabic Letter Alef With Hamza Below
    {u'\u0626', u'\uFE89', u'\uFE8A', u'\uFE8B', u'\uFE8C'}, // Arabic Letter Yeh With Hamza Above
    {u'\u0627', u'\uFE8D', u'\uFE8E', 0, 0},                 // Arabic Letter Alef
    {u'\u0628', u'\uFE8F', u'\uFE90', u'\uFE91', u'\uFE92'}, // Arabic Letter Beh
    {u'\u0629', u'\uFE93', u'\uFE94', 0, 0},                 // Arabic Letter Teh Marbuta
    {u'\u062A', u'\uFE95', u'\uFE96', u'\uFE97', u'\uFE98'}, // Arabic Letter Teh
    {u'\u062B', u'\uFE99', u'\uFE9A', u'\uFE9B', u'\uFE9C'}, // Arabic Letter Theh
    {u'\u062C', u'\uFE9D', u'\uFE9E', u'\uFE9F', u'\uFEA0'}, // Arabic Letter Jeem
    {u'\u062D', u'\uFEA1', u'\uFEA2', u'\uFEA3', u'\uFEA4'}, // Arabic Letter Hah
    {u'\u062E', u'\uFEA5', u'\uFEA6', u'\uFEA7', u'\uFEA8'}, // Arabic Letter Khah
    {u'\u062F', u'\uFEA9', u'\uFEAA', 0, 0},                 // Arabic Letter Dal
    {u'\u0630', u'\uFEAB', u'\uFEAC', 0, 0},                 // Arabic Letter Thal
    {u'\u0631', u'\uFEAD', u'\uFEAE', 0, 0},                 // Arabic Letter Reh
    {u'\u0632', u'\uFEAF', u'\uFEB0', 0, 0},                 // Arabic Letter Zain
    {u'\u0633', u'\uFEB1', u'\uFEB2', u'\uFEB3', u'\uFEB4'}, // Arabic Letter Seen
    {u'\u0634', u'\uFEB5', u'\uFEB6', u'\uFEB7', u'\uFEB8'}, // Arabic Letter Sheen
    {u'\u0635', u'\uFEB9', u'\uFEBA', u'\uFEBB', u'\uFEBC'}, // Arabic Letter Sad
    {u'\u0636', u'\uFEBD', u'\uFEBE', u'\uFEBF', u'\uFEC0'}, // Arabic Letter Dad
    {u'\u0637', u'\uFEC1', u'\uFEC2', u'\uFEC3', u'\uFEC4'}, // Arabic Letter Tah
    {u'\u0638', u'\uFEC5', u'\uFEC6', u'\uFEC7', u'\uFEC8'}, // Arabic Letter Zah
    {u'\u0639', u'\uFEC9', u'\uFECA', u'\uFECB', u'\uFECC'}, // Arabic Letter Ain
    {u'\u063A', u'\uFECD', u'\uFECE', u'\uFECF', u'\uFED0'}, // Arabic Letter Ghain
    {u'\u0640', u'\u0640', 0, 0, 0},                         // Arabic Tatweel
    {u'\u0641', u'\uFED1', u'\uFED2', u'\uFED3', u'\uFED4'}, // Arabic Letter Feh
    {u'\u0642', u'\uFED5', u'\uFED6', u'\uFED7', u'\uFED8'}, // Arabic Letter Qaf
    {u'\u0643', u'\uFED9', u'\uFEDA', u'\uFEDB', u'\uFEDC'}, // Arabic Letter Kaf
    {u'\u0644', u'\uFEDD', u'\uFEDE', u'\uFEDF', u'\uFEE0'}, // Arabic Letter Lam
    {u'\u0645', u'\uFEE1', u'\uFEE2', u'\uFEE3', u'\uFEE4'}, // Arabic Letter Meem
    {u'\u0646', u'\uFEE5', u'\uFEE6', u'\uFEE7', u'\uFEE8'}, // Arabic Letter Noon
    {u'\u0647', u'\uFEE9', u'\uFEEA', u'\uFEEB', u'\uFEEC'}, // Arabic Letter Heh
    {u'\u0648', u'\uFEED', u'\uFEEE', 0, 0},                 // Arabic Letter Waw
    {u'\u0649', u'\uFEEF', u'\uFEF0', u'\uFBE8', u'\uFBE9'}, // Arabic Letter Alef Maksura
    {u'\u064A', u'\uFEF1', u'\uFEF2', u'\uFEF3', u'\uFEF4'}, // Arabic Letter Yeh
    {u'\u0671', u'\uFB50', u'\uFB51', 0, 0},                 // Arabic Letter Alef Wasla
    {u'\u0679', u'\uFB66', u'\uFB67', u'\uFB68', u'\uFB69'}, // Arabic Letter Tteh
    {u'\u067A', u'\uFB5E', u'\uFB5F', u'\uFB60', u'\uFB61'}, // Arabic Letter Tteheh
    {u'\u067B', u'\uFB52', u'\uFB53', u'\uFB54', u'\uFB55'}, // Arabic Letter Beeh
    {u'\u067E', u'\uFB56', u'\uFB57', u'\uFB58', u'\uFB59'}, // Arabic Letter Peh
    {u'\u067F', u'\uFB62', u'\uFB63', u'\uFB64', u'\uFB65'}, // Arabic Letter Teheh
    {u'\u0680', u'\uFB5A', u'\uFB5B', u'\uFB5C', u'\uFB5D'}, // Arabic Letter Beheh
    {u'\u0683', u'\uFB76', u'\uFB77', u'\uFB78', u'\uFB79'}, // Arabic Letter Nyeh
    {u'\u0684', u'\uFB72', u'\uFB73', u'\uFB74', u'\uFB75'}, // Arabic Letter Dyeh
    {u'\u0686', u'\uFB7A', u'\uFB7B', u'\uFB7C', u'\uFB7D'}, // Arabic Letter Tcheh
    {u'\u0687', u'\uFB7E', u'\uFB7F', u'\uFB80', u'\uFB81'}, // Arabic Letter Tcheheh
    {u'\u0688', u'\uFB88', u'\uFB89', 0, 0},                 // Arabic Letter Ddal
    {u'\u068C', u'\uFB84', u'\uFB85', 0, 0},                 // Arabic Letter Dahal
    {u'\u068D', u'\uFB82', u'\uFB83', 0, 0},                 // Arabic Letter Ddahal
    {u'\u068E', u'\uFB86', u'\uFB87', 0, 0},                 // Arabic Letter Dul
    {u'\u0691', u'\uFB8C', u'\uFB8D', 0, 0},                 // Arabic Letter Rreh
    {u'\u0698', u'\uFB8A', u'\uFB8B', 0, 0},                 // Arabic Letter Jeh
    {u'\u06A4', u'\uFB6A', u'\uFB6B', u'\uFB6C', u'\uFB6D'}, // Arabic Letter Veh
    {u'\u06A6', u'\uFB6E', u'\uFB6F', u'\uFB70', u'\uFB71'}, // Arabic Letter Peheh
    {u'\u06A9', u'\uFB8E', u'\uFB8F', u'\uFB90', u'\uFB91'}, // Arabic Letter Keheh
    {u'\u06AD', u'\uFBD3', u'\uFBD4', u'\uFBD5', u'\uFBD6'}, // Arabic Letter Ng
    {u'\u06AF', u'\uFB92', u'\uFB93', u'\uFB94', u'\uFB95'}, // Arabic Letter Gaf
    {u'\u06B1', u'\uFB9A', u'\uFB9B', u'\uFB9C', u'\uFB9D'}, // Arabic Letter Ngoeh
    {u'\u06B3', u'\uFB96', u'\uFB97', u'\uFB98', u'\uFB99'}, // Arabic Letter Gueh
    {u'\u06BB', u'\uFBA0', u'\uFBA1', u'\uFBA2', u'\uFBA3'}, // Arabic Letter Rnoon
    {u'\u06BE', u'\uFBAA', u'\uFBAB', u'\uFBAC', u'\uFBAD'}, // Arabic Letter Heh Doachashmee
    {u'\u06C0', u'\uFBA4', u'\uFBA5', 0, 0},                 // Arabic Letter Heh With Yeh Above
    {u'\u06C1', u'\uFBA6', u'\uFBA7', u'\uFBA8', u'\uFBA9'}, // Arabic Letter Heh Goal
    {u'\u06C5', u'\uFBE0', u'\uFBE1', 0, 0},                 // Arabic Letter Kirghiz Oe
    {u'\u06C6', u'\uFBD9', u'\uFBDA', 0, 0},                 // Arabic Letter Oe
    {u'\u06C7', u'\uFBD7', u'\uFBD8', 0, 0},                 // Arabic Letter U
    {u'\u06C8', u'\uFBDB', u'\uFBDC', 0, 0},                 // Arabic Letter Yu
    {u'\u06C9', u'\uFBE2', u'\uFBE3', 0, 0},                 // Arabic Letter Kirghiz Yu
    {u'\u06CB', u'\uFBDE', u'\uFBDF', 0, 0},                 // Arabic Letter Ve
    {u'\u06CC', u'\uFBFC', u'\uFBFD', u'\uFBFE', u'\uFBFF'}, // Arabic Letter Farsi Yeh
    {u'\u06D0', u'\uFBE4', u'\uFBE5', u'\uFBE6', u'\uFBE7'}, // Arabic Letter E
    {u'\u06D2', u'\uFBAE', u'\uFBAF', 0, 0},                 // Arabic Letter Yeh Barree
    {u'\u06D3', u'\uFBB0', u'\uFBB1', 0, 0},                 // Arabic Letter Yeh Barree With Hamza Above
    {u'\uFEF5', u'\uFEF5', u'\uFEF6', 0, 0}, // Arabic Ligature Lam With Alef With Madda Above Isolated Form
    {u'\uFEF7', u'\uFEF7', u'\uFEF8', 0, 0}, // Arabic Ligature Lam With Alef With Hamza Above Isolated Form
    {u'\uFEF9', u'\uFEF9', u'\uFEFA', 0, 0}, // Arabic Ligature Lam With Alef With Hamza Below Isolated Form
    {u'\uFEFB', u'\uFEFB', u'\uFEFC', 0, 0}, // Arabic Ligature Lam With Alef Isolated Form
}};

static_assert(std::is_sorted(kRows.begin(), kRows.end(),
                             [](const ArabicForms &a, const ArabicForms &b) { return a.letter < b.letter; }));

} // namespace

std::span<const ArabicForms> arabicFormsTable() { return kRows; }

const ArabicForms *arabicForms(char16_t letter)
{
    if (letter < kRows.front().letter || letter > kRows.back().letter)
        return nullptr;
    const auto it = std::lower_bound(kRows.begin(), kRows.end(), letter,
                                     [](const ArabicForms &row, char16_t c) { return row.letter < c; });
    return it != kRows.end() && it->letter == letter ? &*it : nullptr;
}

} // namespace vellora

/*
 * Tests how numbers are written as text and read back: floats with six significant digits, doubles
 * with fifteen, and 32-bit integers in decimal or $-prefixed hex. Tables pin the exact texts, and
 * a random test closes the loop from text to float and back. Failed reads must return false and
 * leave the target alone. One test swaps in a comma locale for the whole process and has to put
 * the old one back.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <string>

namespace vellora {
namespace {

TEST(FloatText, WritingRule)
{
    // The form is picked after rounding to six digits: 99999999 rounds up to 1E8 and is written
    // so, while 12345678 stays below and becomes 12345700. In this table the exponent form starts
    // at 1E8 and at 5E-3 downwards; 0.0123457 is still positional.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {12.5f, "12.5"},
        {0.4f, "0.4"},
        {50.8f, "50.8"},
        {90.0f, "90"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.005, "5E-3"},
        {0.05, "0.05"},
        {0.5, "0.5"},
        {0.025, "0.025"},
        {1e9, "1E9"},
        {1e8, "1E8"},
        {12345678, "12345700"},
        {99999999, "1E8"},
        {123456789, "1.23457E8"},
        {-0.0001, "-1E-4"},
        {1.0 / 3.0, "0.333333"},
        {2.0 / 3.0, "0.666667"},
        {-12.5f, "-12.5"},
        {1234567, "1234570"},
        {999999.5, "1000000"},
        {1e-10, "1E-10"},
        {3.4e38f, "3.4E38"},
        {0.0123456789, "0.0123457"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(floatText(c.value).view(), c.text) << "value " << c.value;
        EXPECT_STREQ(floatText(c.value).c_str(), c.text);
    }
}

// Any decimal of at most six significant digits must come back through float as the
// same text, and the float read from that text must be the float it came from.
TEST(FloatText, SixDigitDecimalsRoundTripThroughFloat)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> mantissa(1, 999999);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i) {
        // The values run from 1E-12 to 999999E12, about 1E18, well inside the range of a normal
        // float, so six digits survive.
        const std::string decimal = std::to_string(mantissa(rng)) + "E" + std::to_string(exponent(rng));
        float f = 0;
        ASSERT_TRUE(parseFloat(decimal, f)) << decimal;
        const NumberText text = floatText(f);
        float back = -1;
        ASSERT_TRUE(parseFloat(text.view(), back)) << text.view();
        ASSERT_EQ(back, f) << decimal << " written as " << text.view();
        std::string digits;
        for (char c : text.view().substr(0, text.view().find('E')))
            if (c >= '0' && c <= '9')
                digits += c;
        const auto first = digits.find_first_not_of('0');
        const auto last = digits.find_last_not_of('0');
        // Zeros at either end only place the decimal point and do not count: 0.0123457 gives the
        // digits 00123457, first 2 and last 7, so 7 - 2 + 1 = 6.
        const std::size_t significant = first == std::string::npos ? 0 : last - first + 1;
        ASSERT_LE(significant, 6u) << text.view();
    }
    for (float f : {12.5f, 0.4f, 50.8f, 90.0f, 0.005f, 0.05f, 1e9f}) {
        float back = 0;
        ASSERT_TRUE(parseFloat(floatText(f).view(), back));
        EXPECT_EQ(back, f);
    }
}

TEST(FloatText, GeneralTextKeepsFifteenDigits)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e16, "1E16"},
        {999999999999999.0, "999999999999999"},
        {1e-5, "0.00001"},
        {1e-6, "1E-6"},
        {-2.5, "-2.5"},
        {12.5f, "12.5"},
        {0.4f, "0.400000005960464"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(generalText(c.value).view(), c.text) << "value " << c.value;

    for (double v : {0.1, 1.0 / 7.0, 123.456, -9.87654321e-3, 6.02214076e23}) {
        double back = 0;
        ASSERT_TRUE(parseDouble(generalText(v).view(), back));
        // Rounding to fifteen digits costs at most 5e-15 of the value, so the limit is twice that.
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
    }
}

TEST(FloatText, Reading)
{
    const struct {
        const char *text;
        float value;
    } good[] = {
        {"2,5", 2.5f},    {"12.5", 12.5f},           {" 3.25\r\n", 3.25f}, {"+1", 1.0f}, {"-0,125", -0.125f},
        {"5E-3", 0.005f}, {"1.23457e8", 1.23457e8f}, {"0", 0.0f},          {"7.", 7.0f}, {".5", 0.5f},
    };
    for (const auto &c : good) {
        float v = -99;
        EXPECT_TRUE(parseFloat(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // Each leaves the caller's default in place.
    for (const char *bad : {"", " ", "abc", "nan", "NaN", "inf", "-inf", "infinity", "1.5x", "1,5,5", "1.5,5", "1e39",
                            "-1e39", "+-1", "--1", "0x10", "$10", "1 2", ","}) {
        float v = 42.0f;
        EXPECT_FALSE(parseFloat(bad, v)) << bad;
        EXPECT_EQ(v, 42.0f) << bad;
    }
    double d = 0;
    // 1e39 is too large for a float, which ends at about 3.4e38, but not for a double, whose limit
    // is about 1.8e308.
    EXPECT_TRUE(parseDouble("1e39", d));
    EXPECT_EQ(d, 1e39);
    EXPECT_FALSE(parseDouble("1e400", d));
}

// A decimal comma in the C++ global locale (and in the C locale where one is installed)
// must not leak into file text.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    // The character with value 3 means groups of three digits, so a leak would turn 12345.5 into
    // 12.345,5.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

TEST(FloatText, IgnoresTheProcessLocale)
{
    // The locale owns the facet and deletes it. A locale built with an added facet has no name, so
    // this leaves the C locale alone and setlocale is called separately.
    const std::locale savedGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the returned string.
    const std::string savedC = previous ? previous : "C";
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;

    // EXPECT rather than ASSERT, so that a failure still reaches the two lines that restore the
    // locales.
    EXPECT_EQ(floatText(12345.5).view(), "12345.5");
    EXPECT_EQ(generalText(1234.25).view(), "1234.25");
    EXPECT_EQ(intText(1234567).view(), "1234567");
    float v = 0;
    EXPECT_TRUE(parseFloat("1234.5", v));
    EXPECT_EQ(v, 1234.5f);

    std::setlocale(LC_NUMERIC, savedC.c_str());
    std::locale::global(savedGlobal);
}

TEST(IntegerText, Reading)
{
    const struct {
        const char *text;
        std::int32_t value;
    } good[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"$FF", 255},
        {"$ff", 255},
        {"$666666C0", std::int32_t(0x666666C0u)},
        {"$FFFFFFFF", -1},
        {"$0000000FF", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"007", 7},
    };
    // Hex covers all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1 although decimal
    // stops at 2147483647. Leading zeros do not count towards the size: $0000000FF is 255.
    for (const auto &c : good) {
        std::int32_t v = 0;
        EXPECT_TRUE(parseInt32(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const char *bad : {"", "abc", "12a", "$", "$G", "$100000000", "2147483648", "-2147483649", "1.5", "0x10",
                            "- 1", "99999999999999999999"}) {
        std::int32_t v = 5;
        EXPECT_FALSE(parseInt32(bad, v)) << bad;
        EXPECT_EQ(v, 5) << bad;
    }
}

TEST(IntegerText, Writing)
{
    EXPECT_EQ(intText(0).view(), "0");
    EXPECT_EQ(intText(-2147483648LL).view(), "-2147483648");
    EXPECT_EQ(hexText(0xFF, 2).view(), "$FF");
    EXPECT_EQ(hexText(0x666666C0u, 8).view(), "$666666C0");
    EXPECT_EQ(hexText(0x5, 2).view(), "$05");
    EXPECT_EQ(hexText(0x1FF, 2).view(), "$1FF") << "digits are a minimum";
    EXPECT_EQ(hexText(0, 8).view(), "$00000000");
    EXPECT_EQ(hexText(0xABCDEF, 8).view(), "$00ABCDEF");
    // A width of 12 still gives eight digits, the most a 32-bit value can have.
    EXPECT_EQ(hexText(0xFFFFFFFFu, 12).view(), "$FFFFFFFF");
    std::int32_t v = 0;
    ASSERT_TRUE(parseInt32(hexText(0xC0FFEE11u, 8).view(), v));
    // The top bit is set, so v is negative; the cast restores the unsigned value.
    EXPECT_EQ(std::uint32_t(v), 0xC0FFEE11u);
}

} // namespace
} // namespace vellora

// Two decimals of a driver's decimal text, rounded as "%.2f" rounds an exact value.

#include "query/odbctext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// A small deterministic generator (xorshift), so that every run checks the same values.
struct Random {
    uint64_t state;
    uint64_t operator()()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

std::string TwoDecimals(const char* text, bool nonZeroBeyond = false, std::size_t room = 400)
{
    char out[400];
    const std::size_t n = OdbcText::TwoDecimals(text, nonZeroBeyond, out, room);
    return std::string(out, n);
}

TEST(DecimalText, TwoDecimalsRoundToTheNearestAndAnExactHalfToEven)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12345678901234567.89", "12345678901234567.89"},
        {"1234567890123456.125", "1234567890123456.12"},  // a half: the even neighbour
        {"1234567890123456.135", "1234567890123456.14"},
        {"1234567890123456.1250001", "1234567890123456.13"},
        {"1234567890123456.124999", "1234567890123456.12"},
        {"-1234567890123456.125", "-1234567890123456.12"},
        {"-1234567890123456.126", "-1234567890123456.13"},
        {"9999999999999999.995", "10000000000000000.00"},  // carried into a new digit
        {"-99.995", "-100.00"},
        {"0.125", "0.12"},
        {"0.375", "0.38"},
        {"-0.005", "-0.00"},  // exact: a half, to even, and "%.2f" keeps the sign
        {"-0.0012345678901234567", "-0.00"},
        {"7", "7.00"},
        {"7.", "7.00"},
        {".5", "0.50"},
        {"0005.1", "5.10"},
        {"+3.999", "4.00"},
        {" 42.005 ", "42.00"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678.00"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(TwoDecimals(text), shown) << text;
}

TEST(DecimalText, DigitsBeyondTheTextTurnAHalfUp)
{
    EXPECT_EQ(TwoDecimals("1.125", true), "1.13");
    EXPECT_EQ(TwoDecimals("1.1249", true), "1.12");
    EXPECT_EQ(TwoDecimals("1.125", false), "1.12");
}

TEST(DecimalText, WhatIsNoPlainDecimalOrDoesNotFitGivesNothing)
{
    for (const char* text : {"", "-", ".", "1e5", "1.5E+20", "NaN", "12a", "1.2.3", "- 1", "0x10"})
        EXPECT_EQ(TwoDecimals(text), "") << text;
    EXPECT_EQ(TwoDecimals("123.456", false, 6), "");  // "123.46" and a place for a carry
    EXPECT_EQ(TwoDecimals("123.456", false, 7), "123.46");
}

TEST(DecimalText, SignificantDigitsFromTheFirstNonZeroToTheLastAndAllOfTheIntegerPart)
{
    const std::pair<const char*, int> cases[] = {
        {"12345678901234567.89", 19}, {"123456789012345", 15}, {"1234567890123456", 16}, {"0.125", 3},
        {"-0.005", 1},                {"100000000000000000000.00", 21}, {"0.000", 0},  {"0", 0},
        {"5000.00", 4},               {"123456789012345000000", 21},
        {"1.50", 2},                  {"-00012.3400", 4},               {"1e5", -1},
    };
    for (const auto& [text, digits] : cases)
        EXPECT_EQ(OdbcText::SignificantDigits(text), digits) << text;
}


std::string FixedTwo(double value)
{
    char out[OdbcText::kFixedTwoSize];
    return std::string(out, OdbcText::FixedTwo(value, out));
}

TEST(DecimalText, ADoubleShowsAsPercentTwoFPrintsIt)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.00"},
        {-0.0, "-0.00"},
        {-0.001, "-0.00"},
        {0.125, "0.12"},  // exact halves: to the even neighbour
        {0.375, "0.38"},
        {70000.125, "70000.12"},
        {-70000.375, "-70000.38"},
        {-2.5, "-2.50"},
        {1.005, "1.00"},  // the double is just below the half
        {2.675, "2.67"},
        {1.015, "1.01"},
        {0.045, "0.04"},
        {0.055, "0.06"},  // just above
        {12345.678, "12345.68"},
        {-19999.99, "-19999.99"},
        {99.995, "100.00"},
        {4294967295.0, "4294967295.00"},
        {87960930222.085, "87960930222.09"},
        {1e20, "100000000000000000000.00"},
    };
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(FixedTwo(value), shown) << value;
}

// Across magnitudes and the values near a half, where the fast way must not round
// differently from the C library.
TEST(DecimalText, ADoubleShowsAsTheCLibraryPrintsIt)
{
    Random next{0x2545F4914F6CDD1Dull};
    std::vector<double> values{1.5e300, -1.7976931348623157e308, 5e-324, 0x1p43 / 100, -0x1p43 / 100};
    for (int i = 0; i < 200000; ++i) {
        const uint64_t r = next();
        const double scale = std::pow(10.0, static_cast<double>(r % 16) - 3);
        const double base = static_cast<double>(next() % 100000000) / 1e6 * scale;
        // Many of them a hundredth and a half, give or take a few units of the last place.
        const double value = r & 1 ? base : (std::floor(base * 100) + 0.5) / 100;
        values.push_back((r >> 1) & 1 ? -value : value);
        values.push_back(std::nextafter(value, 0.0));
        values.push_back(std::nextafter(value, 1e300));
        // A single-precision column's values: many of them times 100 are exact halves.
        values.push_back(static_cast<double>(static_cast<float>(base * ((r >> 2) & 1 ? -1 : 1))));
    }
    values.push_back(std::numeric_limits<double>::infinity());
    values.push_back(-std::numeric_limits<double>::infinity());
    int mismatches = 0;
    for (const double value : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.2f", value);
        if (FixedTwo(value) != expected && ++mismatches < 10)
            ADD_FAILURE() << expected << " shown as " << FixedTwo(value);
    }
    EXPECT_EQ(mismatches, 0);
}

// Doubles of every binary magnitude from 2^-10 to 2^70 with random mantissas, so that most
// have a fraction: where value * 100 no longer holds every bit of the value (from about
// 9e13) only the library's exact conversion gives the right cents.
TEST(DecimalText, DoublesWithRandomMantissasAtEveryMagnitudeShowAsTheCLibraryPrintsThem)
{
    EXPECT_EQ(FixedTwo(98765432109876.03125), "98765432109876.03");
    Random next{0x9E3779B97F4A7C15ull};
    int mismatches = 0;
    for (int exponent = -10; exponent <= 70; ++exponent) {
        for (int i = 0; i < 2000; ++i) {
            const uint64_t r = next();
            const uint64_t bits = (r & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 + exponent) << 52);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            char expected[400];
            std::snprintf(expected, sizeof expected, "%.2f", value);
            if (FixedTwo(value) != expected && ++mismatches < 10)
                ADD_FAILURE() << expected << " shown as " << FixedTwo(value) << " (2^" << exponent << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

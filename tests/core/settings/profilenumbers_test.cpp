// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/profilenumbers.h"

#include <gtest/gtest.h>

// profileInt accepts surrounding spaces, a leading '+', decimals and exponents ("1e2" gives 100).
// Halves round to even: 12.5 gives 12, 13.5 gives 14, -2.5 gives -2. Trailing junk, a leading bare
// point, an incomplete exponent, or a value outside the 16-bit range (32768) gives 0, while -32768
// is kept.
TEST(ProfileNumbers, IntegersRoundHalvesToEven)
{
    const struct
    {
        const char* stored;
        int expected;
    } cases[] = {
        {"12", 12},   {"abc", 0},       {"", 0},       {"12.5", 12},       {"13.5", 14},
        {"-2.5", -2}, {"-3.5", -4},     {"12.51", 13}, {" 42 ", 42},       {"+8", 8},
        {"1e2", 100}, {"32767", 32767}, {"32768", 0},  {"-32768", -32768}, {"12abc", 0},
        {".5", 0},    {"1.5", 2},       {"5.", 5},     {"1e", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileInt(QString::fromUtf8(c.stored)), c.expected) << "'" << c.stored << "'";
}

// profileInt32 holds 100000, which is past profileInt's 16-bit range. profileFloat returns 0 for a
// value too large for a float, such as 1e300.
TEST(ProfileNumbers, LongAndSingle)
{
    EXPECT_EQ(profileInt32(u"100000"), 100000);
    EXPECT_EQ(profileInt(u"100000"), 0); // beyond 16 bits
    EXPECT_FLOAT_EQ(profileFloat(u"1.25"), 1.25f);
    EXPECT_FLOAT_EQ(profileFloat(u"7.5"), 7.5f);
    EXPECT_FLOAT_EQ(profileFloat(u"1e300"), 0.0f);
}

// Only text starting with 'f' or 'F' reads as false, so "fine" is false. "0", "No" and an empty
// string all read as true.
TEST(ProfileNumbers, FlagsAreFalseOnlyOnALeadingF)
{
    const struct
    {
        const char* stored;
        bool expected;
    } cases[] = {
        {"False", false}, {"false", false}, {"F", false}, {"fine", false},
        {"True", true},   {"0", true},      {"No", true}, {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileBool(QString::fromUtf8(c.stored)), c.expected) << c.stored;
}

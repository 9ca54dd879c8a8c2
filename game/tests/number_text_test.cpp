/*
 * Checks the text NumberText gives for zero, small numbers and both ends of the 32-bit range.
 */
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "number_text.h"

namespace kakeru {
namespace {

TEST(NumberText, IsDigitsAfterASpaceOrAMinus)
{
    struct Case {
        std::int32_t n;
        const char* shown;
    };
    // INT32_MIN is here because its negation does not fit in 32 bits.
    const Case cases[] = {
        {0, " 0"},     {7, " 7"},    {56, " 56"},         {100, " 100"},
        {-3, "-3"},    {-29, "-29"}, {INT32_MAX, " 2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(c.n), c.shown) << "n = " << c.n;
}

} // namespace
} // namespace kakeru

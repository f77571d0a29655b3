#include <gtest/gtest.h>

#include <string>

#include "Components/ProjectData/Serialization/KvJsonNumberGuard.h"

namespace
{
using KV::Data::KvJsonNumberGuard;

// Only numbers outside the range of a double change: zero with a fraction or
// an exponent and numbers below 1e-324 become zero, numbers of 1e309 and
// more become a number the parser refuses. Strings, every number in range
// and every malformed number stay byte for byte.
TEST(KvJsonNumberGuardTest, RewritesOnlyNumbersOutsideTheRangeOfADouble)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const std::string hundred_zeros(100, '0');
    const std::string million_zeros(1000000, '0');
    const Case cases[] = {
        // zero
        {"0e51", "0.0"},
        {"-0e-60", "-0.0"},
        {"0E+400", "0.0"},
        {"0.0000000000", "0.0"},
        {"-0.000e-999", "-0.0"},
        {"0", "0"},
        {"-0", "-0"},
        // below 1e-324: the leading digit's power of ten is below -324
        {"9339999.33333333333E-339", "0.0"},
        {"-1e-325", "-0.0"},
        {"0." + hundred_zeros + hundred_zeros + hundred_zeros + hundred_zeros + "1", "0.0"},
        {"0." + hundred_zeros + "1e-300", "0.0"},
        {"1e-99999999999999999999", "0.0"},
        {"1e-324", "1e-324"},
        {"4.9e-324", "4.9e-324"},
        {"12345678901234567890e-343", "12345678901234567890e-343"},
        // an exponent of more than a million balances as many zeros: 1.0,
        // 1e-301 and 1e400, never a zero put in their place
        {"0." + million_zeros + "1e1000001", "0." + million_zeros + "1e1000001"},
        {"-0." + million_zeros + "1e999700", "-0." + million_zeros + "1e999700"},
        {"0." + million_zeros + "1e1000401", "1e400"},
        {"0." + million_zeros + "1e999675", "0.0"},
        // 1e309 and more
        {"1" + hundred_zeros + hundred_zeros + hundred_zeros + "e308", "1e400"},
        {"-1" + hundred_zeros + hundred_zeros + hundred_zeros + ".5e9", "-1e400"},
        {"1e309", "1e400"},
        {"1e99999999999999999999", "1e400"},
        {"1.7976931348623157e308", "1.7976931348623157e308"},
        {"9.99e308", "9.99e308"},
        // several numbers, strings
        {"[0.000,1e5,0,-0,10e300,0.5e-400,0.00100e999]", "[0.0,1e5,0,-0,10e300,0.0,1e400]"},
        {"{\"k\":0e51,\"l\":-0.0e9}", "{\"k\":0.0,\"l\":-0.0}"},
        {"{\"0e51\": \"0e51 \\\" 1e-999\", \"s\\\\\": 0e51}", "{\"0e51\": \"0e51 \\\" 1e-999\", \"s\\\\\": 0.0}"},
        // malformed numbers stay
        {"0.", "0."},
        {"0e", "0e"},
        {"0e+", "0e+"},
        {"0.e5", "0.e5"},
        {"-", "-"},
        // not finite: written as a number the parser refuses
        {"-Infinity", "-1e400"},
        {"NaN", "1e400"},
        {"[Inf,-Inf, NaN]", "[1e400,-1e400, 1e400]"},
        {"{\"NaN\": \"Infinity\"}", "{\"NaN\": \"Infinity\"}"},
        {"0e51e", "0.0 e"},
        // a written number never runs into what follows it
        {"99E-00000000000000000028000000E-000000280", "0.0 E-000000280"},
        {"0e51.5", "0.0 .5"},
        {"1e999e5", "1e400 e5"},
        {"0e5,0e5]", "0.0,0.0]"},
        {"00e5", "00.0"},
        {"\"unterminated 0e5", "\"unterminated 0e5"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(KvJsonNumberGuard::rewrite(c.text), c.expected);
    }
}
} // namespace

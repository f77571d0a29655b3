#include <gtest/gtest.h>

#include <string>

#include "Components/ProjectData/Serialization/KvJsonNumberGuard.h"

namespace
{
using KV::Data::KvJsonNumberGuard;

// Only numbers outside the range of a double change: zero with a fraction or
// an exponent and numbers below 1e-324 become zero, numbers that round to
// infinity become a number the parser refuses. Strings, every number in range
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
    // 2^1024 - 2^970, halfway between the largest double and 2^1024.
    const std::string halfway_to_infinity =
        "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070"
        "9633028641669288791094655554785194040263065748867150582068190890200070838367627385484581771153176447"
        "5730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904"
        "174497792";
    const std::string halfway_to_infinity_less_one = halfway_to_infinity.substr(0, halfway_to_infinity.size() - 1) + "1";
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
        // At the top of the range: the largest double and what rounds to
        // it stay, whatever rounds to infinity (from halfway between it and
        // 2^1024 on, the halfway point itself by rounding to even) goes.
        {"1.7976931348623157e308", "1.7976931348623157e308"},
        {"-1.7976931348623157e308", "-1.7976931348623157e308"},
        {"1.7976931348623155e308", "1.7976931348623155e308"},
        {"1.7976931348623158e308", "1.7976931348623158e308"},
        {"1.797693134862315807e308", "1.797693134862315807e308"},
        {halfway_to_infinity_less_one, halfway_to_infinity_less_one},
        {"0.17976931348623157e309", "0.17976931348623157e309"},
        {"1.797693134862315808e308", "1e400"},
        {"-1.797693134862315808e308", "-1e400"},
        {halfway_to_infinity, "1e400"},
        {"1.8e308", "1e400"},
        {"-1.8E+308", "-1e400"},
        {"0.18e309", "1e400"},
        {"18e307", "1e400"},
        {"9.99e308", "1e400"},
        {"0." + million_zeros + "18e1000309", "1e400"},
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

/*
 * Checks a text builder that starts in a buffer inside the object and moves to the heap when the
 * text and its closing zero byte no longer fit. Values are appended with the stream operator, and
 * the tests compare the collected text, the capacity and the place of storage. The exact
 * capacities are part of what is checked, so a change to the growth rule has to change these
 * numbers too. Zero bytes inside the text get tests of their own, since length and visible text
 * differ there.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include <JuceHeader.h>

#include "Utilities/StringConcat.h"

using Orlisk::Lib::Util::StringConcat;

namespace
{
// A scoped enumeration does not convert to an integer and has no stream operator here, so there is
// no way to print it.
enum class Untextable
{
    A
};

// Bytes written first, bytes written after them, and the capacity and storage expected once both
// are in.
struct GrowthCase
{
    std::size_t held;
    std::size_t appended;
    std::size_t capacity;
    bool on_heap;
};

TEST(StringConcat, FreshBuilderHoldsTheEmptyText)
{
    StringConcat text;
    EXPECT_EQ(text.toString(), "");
    EXPECT_EQ(text.length(), 0u);
    EXPECT_FALSE(text.isOnHeap());
    EXPECT_EQ(text.capacity(), 1024u);
}

TEST(StringConcat, GrowsByTheFixedStepsAndKeepsTheText)
{
    // The space needed is the text plus one: 1023 + 1 fills the 1024 bytes exactly, while 1024 + 1
    // is one too many. In the last case 3124 is the 2100 bytes of text plus 1024.
    const GrowthCase cases[] = {
        {0, 1023, 1024, false}, // the zero byte still fits
        {0, 1024, 2048, true},
        {1000, 1100, 3124, true}, // 2048 would not hold 2100 bytes and the zero byte
    };
    for (const auto& c : cases)
    {
        StringConcat text;
        const std::string first(c.held, 'a');
        const std::string second(c.appended, 'b');
        text << first;
        text << second;
        EXPECT_EQ(text.capacity(), c.capacity) << c.held << "+" << c.appended;
        EXPECT_EQ(text.isOnHeap(), c.on_heap);
        EXPECT_EQ(text.toString(), first + second);
        EXPECT_EQ(text.c_str()[text.length()], '\0');
    }
}

TEST(StringConcat, CapacityChainAddsAThousandThenAFifth)
{
    StringConcat text;
    std::vector<std::size_t> capacities;
    std::string expected;
    for (int step = 0; step < 6; ++step)
    {
        // Fill exactly to the brim, forcing one growth each time.
        const std::string chunk(text.capacity() - text.length(), static_cast<char>('a' + step));
        // The chunk uses up the last free byte and leaves no room for the closing zero, so each
        // round grows the buffer exactly once.
        text << chunk;
        expected += chunk;
        capacities.push_back(text.capacity());
    }
    // Five steps add 1024 each. The sixth adds a fifth, rounded down: 6144 / 5 = 1228, which gives
    // 7372. A fifth of 5120 is just 1024, so 6144 is the first size where the fifth is the larger
    // step.
    EXPECT_EQ(capacities, (std::vector<std::size_t>{2048, 3072, 4096, 5120, 6144, 7372}));
    EXPECT_EQ(text.toString(), expected);
}

TEST(StringConcat, IntegersPrintInFullIncludingTheMostNegative)
{
    StringConcat text;
    // The most negative values have no positive counterpart in their type, so negating them before
    // printing would overflow. 9, 10, -99 and 100 lie where the number of digits changes.
    text << INT_MIN << " " << static_cast<long long>(LLONG_MIN) << " " << 0 << " " << UINT_MAX << " "
         << static_cast<unsigned long long>(ULLONG_MAX) << " " << static_cast<short>(-7) << " "
         << static_cast<std::uint16_t>(65535) << " " << 9 << " " << 10 << " " << -99 << " " << 100;
    EXPECT_EQ(text.toString(), "-2147483648 -9223372036854775808 0 4294967295 18446744073709551615 -7 65535 9 10 -99 100");
}

TEST(StringConcat, FloatingPointFollowsPercentG)
{
    // The format keeps six significant digits, drops trailing zeros and changes to exponent form
    // from 10^6 on, hence "100000" but "1e+06".
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5"}, {1e20, "1e+20"}, {100000.0, "100000"}, {1000000.0, "1e+06"}, {-0.25, "-0.25"}};
    for (const auto& [value, expected] : cases)
    {
        StringConcat text;
        text << value;
        EXPECT_EQ(text.toString(), expected);
    }
    StringConcat single;
    single << 2.5f;
    EXPECT_EQ(single.toString(), "2.5");
}

TEST(StringConcat, OtherTypesGoThroughTheirStreamOperatorOrAppendNothing)
{
    StringConcat text;
    // Booleans print as 1 and 0, as a stream does by default. The "|" at the end shows that
    // appending goes on normally after the value that added nothing.
    text << true << false << 'x' << juce::String("juce") << std::string_view("view") << Untextable::A << "|";
    EXPECT_EQ(text.toString(), "10xjuceview|");
}

TEST(StringConcat, ThreadIdIsAppendedAsTheStreamWritesIt)
{
    // The text of a thread id is left to the standard library, so the expected value is produced
    // by a stream and not written out.
    std::ostringstream expected;
    expected << std::this_thread::get_id();
    StringConcat text;
    text << std::this_thread::get_id();
    EXPECT_EQ(text.toString(), expected.str());
}

TEST(StringConcat, ToStringStopsAtAZeroByte)
{
    StringConcat text;
    // The explicit length carries the zero byte into the buffer. length() counts all 5 bytes, but
    // toString() reads up to the zero, so the two may disagree.
    text.append("ab\0cd", 5);
    EXPECT_EQ(text.length(), 5u);
    EXPECT_EQ(text.toString(), "ab");
}

TEST(StringConcat, StreamWriterStopsAtTheFirstZeroByte)
{
    using Orlisk::Lib::Util::UpToZero;
    // The strings with a zero byte are built with an explicit length; from the literal alone they
    // would already end at the zero and the test would prove nothing.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\0x", 2), ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
    {
        std::ostringstream stream;
        stream << "[" << UpToZero{text} << "]";
        EXPECT_EQ(stream.str(), "[" + expected + "]");
    }
}
} // namespace

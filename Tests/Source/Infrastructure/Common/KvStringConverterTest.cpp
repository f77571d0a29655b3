/*
 * Checks conversions from versions, byte counts, unit keys and character names to the values or
 * texts shown for them. The first three tests run through tables of input and expected result and
 * print the input on a failure, so a new case needs only a new row.
 */
#include "Infrastructure/Common/KvStringConverter.h"

#include <gtest/gtest.h>

#include "Support/KvFailedChecks.h"

using KV::Util::KvStringConverter;
using KV::Util::UTF8Character;

namespace
{
// The literals hold UTF-8 bytes, and JUCE has to be told so; its plain constructor from const
// char* expects ASCII.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}
} // namespace

TEST(KvStringConverter, VersionNumbers)
{
    // The first three parts count as hundreds, tens and ones, and larger parts carry over: 1.10.0
    // gives 100 + 100 + 0 = 200. A fourth part and a trailing line break are ignored; fewer than
    // three parts, or letters, give 0.
    const std::vector<std::pair<const char*, int>> cases{
        {"2.1.0", 210}, {"1.0.1", 101}, {"1.10.0", 200}, {"2.0.15", 215}, {"3.0.0\n", 300},
        {"2.2", 0},     {"", 0},        {"2.1.0.7", 210}, {"a.b.c", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(KvStringConverter::versionStringToNumber(text), number) << text;
}

TEST(KvStringConverter, MemorySizes)
{
    // A unit gives way to the next only above 1024, so exactly 1024 * 1024 bytes stay "1024 kB".
    // Up to 10.0 one decimal is shown, above that none.
    const std::vector<std::pair<juce::uint64, const char*>> cases{
        {0, "Zero"},
        {1023, "Zero"},
        {1024, "1.0 kB"},
        {1024 * 1024, "1024 kB"},
        {5ull * 1024 * 1024, "5.0 MB"},
        {500ull * 1024 * 1024, "500 MB"},
        {10ull * 1024 * 1024, "10.0 MB"},
        {11ull * 1024 * 1024, "11 MB"},
        {3ull * 1024 * 1024 * 1024 * 1024, "3.0 TB"},
        // Beyond the last unit the name stays empty.
        {2048ull * 1024 * 1024 * 1024 * 1024, "2.0 "},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(KvStringConverter::getMemorySizeString(bytes), text) << bytes;
}

TEST(KvStringConverter, UnitDisplayNames)
{
    // Keys are case-sensitive, and unknown ones such as "inch" or "CMPS" come back unchanged,
    // while "Q" gives an empty text.
    const std::vector<std::pair<const char*, juce::String>> cases{
        {"cmps", "cm/s"},
        {"lpmm", utf8("mm\u207B\u00B9")},
        {"um", utf8("\u00B5m")},
        {"pdB", "dB"},
        {"in", "in"},
        {"in_64", utf8("\u215F\u2086\u2084\u2033")},
        {"in_8", utf8("\u215B\u2033")},
        {"Q", ""},
        {"inch", "inch"},
        {"CMPS", "CMPS"},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ(KvStringConverter::getUnitDisplayName(key), text) << key;
}

TEST(KvStringConverter, Characters)
{
    EXPECT_EQ(KvStringConverter::getUTF8Character(UTF8Character::EnDash), utf8("\u2013"));
    EXPECT_EQ(KvStringConverter::getUTF8Character(UTF8Character::Micrometer), utf8("\u00B5m"));
    EXPECT_EQ(KvStringConverter::getUTF8Character(UTF8Character::Ellipsis), utf8("\u2026"));
    // The length counts characters, not bytes; this one takes three bytes in UTF-8.
    EXPECT_EQ(KvStringConverter::getUTF8Character(UTF8Character::NarrowNoBreakSpace).length(), 1);
    // Declared ahead of the lookups without a valid character, so that it is in place when the
    // check with this text fails.
    const KV::Test::KvExpectedFailedChecks expected("Undefined UTF8 Character.");
    EXPECT_EQ(KvStringConverter::getUTF8Character(UTF8Character::Undefined), "");
    EXPECT_EQ(KvStringConverter::getUTF8Character(static_cast<UTF8Character>(8)), "");
}

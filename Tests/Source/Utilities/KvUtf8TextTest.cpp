#include "Utilities/KvUtf8Text.h"

#include <gtest/gtest.h>

#include <string>

using KV::Util::KvUtf8Text;

namespace
{
struct Utf8TextCase
{
    const char* description;
    std::string bytes;
    juce::String expected;
    bool valid = false; // every byte strict UTF-8, no zero byte
};

// Expected texts are written as wide literals, so JUCE encodes them itself:
// equal texts then hold the same, well-formed bytes.
const Utf8TextCase text_cases[] = {
    {"ASCII", "Side A", juce::String(L"Side A"), true},
    {"two-byte forms", "Gr\xc3\xbc\xc3\x9f" "e", juce::String(L"Gr\u00fc\u00dfe"), true},
    {"three-byte form", "\xe2\x82\xac 5", juce::String(L"\u20ac 5"), true},
    {"four-byte form", "\xf0\x9d\x84\x9e", juce::String(L"\U0001D11E"), true},
    {"highest code point", "\xf4\x8f\xbf\xbf", juce::String(L"\U0010FFFF"), true},
    {"Latin-1", "Caf\xe9", juce::String(L"Caf\u00e9")},
    {"overlong zero", "a\xc0\x80" "b", juce::String(L"a\u00c0\u0080b")},
    {"overlong three-byte slash", "\xe0\x80\xaf", juce::String(L"\u00e0\u0080\u00af")},
    {"overlong four-byte form", "\xf0\x80\x80\x80", juce::String(L"\u00f0\u0080\u0080\u0080")},
    {"surrogate", "\xed\xa0\x80", juce::String(L"\u00ed\u00a0\u0080")},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", juce::String(L"\u00f4\u0090\u0080\u0080")},
    {"lead byte no UTF-8 has", "x\xf8\x88\xff", juce::String(L"x\u00f8\u0088\u00ff")},
    {"sequence cut short by the end", "ab\xe2\x82", juce::String(L"ab\u00e2\u0082")},
    {"sequence cut short by a zero byte", std::string("\xe2\x82\0\xac", 4), juce::String(L"\u00e2\u0082")},
    {"valid text ends at a zero byte", std::string("ab\0cd", 5), juce::String(L"ab")},
    {"invalid text ends at a zero byte", std::string("\xc0\0\x80", 3), juce::String(L"\u00c0")},
    {"empty", "", juce::String(), true},
};
} // namespace

TEST(KvUtf8Text, TakesStrictUtf8AsItIsAndAnythingElseAsLatin1)
{
    for (const auto& row : text_cases)
    {
        SCOPED_TRACE(row.description);
        const juce::String text = KvUtf8Text::toText(row.bytes);
        EXPECT_EQ(text, row.expected);
        EXPECT_EQ(text.length(), row.expected.length());
        EXPECT_EQ(KvUtf8Text::isValid(row.bytes), row.valid);
    }
}

// An overlong zero in a path argument once reached JUCE's path parsing as
// raw bytes, whose substring copy overran its buffer.
TEST(KvUtf8Text, APathWithAnOverlongFormIsSafeToParse)
{
    const juce::String text = KvUtf8Text::toText("~/..\xc0\x80.cfgt\\");
    EXPECT_EQ(text, juce::String(L"~/..\u00c0\u0080.cfgt\\"));
    const juce::File file(text);
    EXPECT_TRUE(file.getFullPathName().endsWith(juce::String(L"/..\u00c0\u0080.cfgt\\")));
}

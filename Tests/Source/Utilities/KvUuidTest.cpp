/*
 * Checks how KvUuid creates ids, reads and writes them as text, and passes through cereal's JSON
 * archives. A default-built id is random, so tests that need a null id ask for it explicitly.
 * Comparisons use the plain form of 32 lowercase hex digits.
 */
#include "Utilities/KvUuid.h"

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

using KV::Util::KvUuid;

namespace KV::Util
{
// Test output prints the full text: the short form of the log texts is built
// with the infrastructure services, which this suite does not link.
inline void PrintTo(const KvUuid& id, std::ostream* os)
{
    *os << id.toStdString();
}
} // namespace KV::Util

TEST(KvUuid, DefaultIsANewRandomIdAndNullIsExplicit)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        const KvUuid id;
        EXPECT_FALSE(id.isNull());
        const auto bytes = id.getRawData();
        EXPECT_EQ(bytes[6] & 0xF0, 0x40); // version 4
        EXPECT_EQ(bytes[8] & 0xC0, 0x80); // RFC 4122 variant
        seen.insert(id.toStdString());
    }
    // The set drops duplicates, so a full count means that all ids differed.
    EXPECT_EQ(seen.size(), 100u);

    EXPECT_TRUE(KvUuid::null().isNull());
    EXPECT_EQ(KvUuid::null(), KvUuid(juce::String()));
    EXPECT_EQ(KvUuid::null().toStdString(), std::string(32, '0'));
}

TEST(KvUuid, TextForms)
{
    const KvUuid id(juce::String("0123456789abcdef0011223344556677"));
    EXPECT_EQ(id.toString(), "0123456789abcdef0011223344556677");
    EXPECT_EQ(id.getRawData()[0], 0x01);
    EXPECT_EQ(id.getRawData()[15], 0x77);

    // Characters that are not hex digits are skipped, digits after the 32nd are dropped, and short
    // input is filled with zeros at the end. So "not an id" keeps only a and d, and "xyz-ghost"
    // keeps nothing and becomes the null id.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"01234567-89AB-CDEF-0011-223344556677", "0123456789abcdef0011223344556677"},
        {"{0123456789abcdef0011223344556677}", "0123456789abcdef0011223344556677"},
        {"0123456789abcdef0011223344556677ffff", "0123456789abcdef0011223344556677"},
        {"abc", "abc00000000000000000000000000000"},
        {"not an id", "ad000000000000000000000000000000"},
        {"xyz-ghost", "00000000000000000000000000000000"},
    };
    for (const auto& [text, form] : cases)
        EXPECT_EQ(KvUuid(juce::String(text)).toStdString(), form) << text;
}

TEST(KvUuid, JsonRoundTrip)
{
    const KvUuid written;
    // The output archive closes the JSON object in its destructor, so its scope must end before
    // the stream is read.
    std::stringstream stream;
    {
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp("project_id", written));
    }
    EXPECT_NE(stream.str().find("\"project_id\": \"" + written.toStdString() + "\""), std::string::npos) << stream.str();

    // Starts as null so that equality can only come from reading.
    KvUuid read = KvUuid::null();
    {
        cereal::JSONInputArchive archive(stream);
        archive(cereal::make_nvp("project_id", read));
    }
    EXPECT_EQ(read, written);

    std::stringstream dashed(R"({"id": "01234567-89ab-cdef-0011-223344556677"})");
    KvUuid from_dashed;
    {
        cereal::JSONInputArchive archive(dashed);
        archive(cereal::make_nvp("id", from_dashed));
    }
    EXPECT_EQ(from_dashed, KvUuid(juce::String("0123456789abcdef0011223344556677")));

    std::stringstream number(R"({"id": 42})");
    KvUuid ignored;
    // A JSON number where the id's text belongs must throw and not yield an id.
    EXPECT_ANY_THROW({
        cereal::JSONInputArchive archive(number);
        archive(cereal::make_nvp("id", ignored));
    });
}

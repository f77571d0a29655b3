/*
 * Checks how wrapped project values are written to and read from JSON with cereal. One record
 * holds a value of each tested kind, and two helpers send it through an output or input archive
 * under the name "values". The tests compare the exact text written, the values and notifications
 * after reading, and the error texts for malformed members.
 */
#include "KvProjectDataTestEnvironment.h"
#include "KvRecordingClient.h"

#include "Components/ProjectData/Issues/KvIssueSorting.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"
#include "Components/ProjectData/Typewrapper/Unit.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"
#include "Components/ProjectData/Typewrapper/ValueRange.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::Unit;
using Orlisk::Typewrapper::ValuePool;
using Orlisk::Typewrapper::ValueRange;
using Hertz = units::frequency::hertz_t;

struct Values
{
    KvProjectDataType<Hertz, Unit, ValueRange> frequency{ItemId::Frequency};
    KvProjectDataType<int> count{ItemId::SampleCount, 0};
    KvProjectDataType<bool> enabled{ItemId::EffectEnabled, true};
    KvProjectDataType<std::string> title{ItemId::TrackTitle, ""};
    KvProjectDataType<KV::Util::KvUuid> id{ItemId::EffectId};
    KvProjectDataType<KvIssueSorting, ValuePool> sorting{ItemId::IssueSorting};

    // Sets a range of 10 to 20000 Hz with 1000 Hz as the start value, and a pool with both
    // sortings used below. Reading an enumeration goes through the setter, so a sorting missing
    // from the pool could not be read.
    Values()
    {
        frequency.setRange(Hertz(10), Hertz(20000), Hertz(1000));
        sorting.setValuePool({KvIssueSorting::Timestamp, KvIssueSorting::Relevance}, KvIssueSorting::Timestamp);
    }

    template <class Archive>
    void serialize(Archive& archive)
    {
        // The values go in without names, because the JSON names come from their item ids: count
        // is written as SampleCount. This order is also the order of the written members, while
        // reading finds members by name in whatever order they stand.
        archive(frequency, count, enabled, title, id, sorting);
    }
};

std::string write(Values& values)
{
    // The archive needs its own scope: cereal writes the closing brace in the archive's
    // destructor, so taking the text earlier would give incomplete JSON.
    std::ostringstream stream;
    {
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp("values", values));
    }
    return stream.str();
}

void read(const std::string& json, Values& values)
{
    std::istringstream stream(json);
    cereal::JSONInputArchive archive(stream);
    archive(cereal::make_nvp("values", values));
}

class KvProjectDataTypeJsonTest : public KV::Test::KvProjectDataTestEnvironment
{
};

TEST_F(KvProjectDataTypeJsonTest, WritesOneNamedMemberPerValue)
{
    Values values;
    values.frequency.getValueRef() = Hertz(200);
    values.count.getValueRef() = -3;
    values.title.getValueRef() = "Intro";
    values.id.getValueRef() = KV::Util::KvUuid(juce::String("00112233445566778899aabbccddeeff"));
    values.sorting.getValueRef() = KvIssueSorting::Relevance;
    // The frequency is written as a bare number without its unit, the id as 32 digits without
    // hyphens and the enumeration by its name.
    EXPECT_EQ(write(values), "{\n    \"values\": {\n        \"Frequency\": 200.0,\n        \"SampleCount\": -3,\n"
                             "        \"EffectEnabled\": true,\n        \"TrackTitle\": \"Intro\",\n"
                             "        \"EffectId\": \"00112233445566778899aabbccddeeff\",\n"
                             "        \"IssueSorting\": \"Relevance\"\n    }\n}");
}

TEST_F(KvProjectDataTypeJsonTest, ReadingStoresDirectlyButEnumerationsGoThroughTheSetter)
{
    KV::Test::KvRecordingClient client;
    Values values;
    read(R"({"values": {"IssueSorting": "relevance", "EffectId": "00112233-4455-6677-8899-aabbccddeeff",
             "TrackTitle": "B", "EffectEnabled": false, "SampleCount": 3, "Frequency": 2}})",
         values);
    // 2 Hz lies below the minimum of 10 Hz, which the setter would refuse. Reading stores it
    // directly, without asking the range.
    EXPECT_DOUBLE_EQ(values.frequency.get().to<double>(), 2.0) << "below the range, kept as read";
    EXPECT_EQ(values.count.get(), 3);
    EXPECT_FALSE(values.enabled.get());
    EXPECT_EQ(values.title.get(), "B");
    EXPECT_EQ(values.id.get().toStdString(), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(values.sorting.get(), KvIssueSorting::Timestamp) << "names are matched with their letter case";
    // Five values were stored without a report, and the sorting name "relevance" matched nothing,
    // so it caused no report either.
    EXPECT_EQ(client.count(), 0U);

    read(R"({"values": {"Frequency": 200, "SampleCount": 0, "EffectEnabled": true, "TrackTitle": "",
             "EffectId": "", "IssueSorting": "Relevance"}})",
         values);
    EXPECT_EQ(values.sorting.get(), KvIssueSorting::Relevance);
    EXPECT_EQ(client.count(), 1U) << "only the enumeration is reported";
}

TEST_F(KvProjectDataTypeJsonTest, BadMembersFailWithTheArchiveTexts)
{
    struct Case
    {
        const char* json;
        const char* message;
    };
    // The expected texts come from cereal and rapidjson themselves. The cases are a missing
    // member, 3.0 where an integer is needed (rapidjson does not treat it as an int) and a string
    // where a number is needed.
    const Case cases[] = {
        {R"({"values": {"Frequency": 1, "EffectEnabled": true, "TrackTitle": "", "EffectId": "", "IssueSorting": ""}})",
         "JSON Parsing failed - provided NVP (SampleCount) not found"},
        {R"({"values": {"Frequency": 1, "SampleCount": 3.0, "EffectEnabled": true, "TrackTitle": "", "EffectId": "",
             "IssueSorting": ""}})",
         "rapidjson internal assertion failure: data_.f.flags & kIntFlag"},
        {R"({"values": {"Frequency": "1", "SampleCount": 3, "EffectEnabled": true, "TrackTitle": "", "EffectId": "",
             "IssueSorting": ""}})",
         "rapidjson internal assertion failure: IsNumber()"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        Values values;
        try
        {
            read(c.json, values);
            ADD_FAILURE() << "read did not fail";
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // The count keeps its default in all three cases. In the last one Frequency fails first,
        // so the valid SampleCount of 3 is never reached.
        EXPECT_EQ(values.count.get(), 0);
    }
}
} // namespace

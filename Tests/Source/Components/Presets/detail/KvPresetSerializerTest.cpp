/*
 * Saves and loads user presets as real files in the user preset folder and checks both directions
 * against a golden JSON document. Most of the tests take that golden text, change one spot, write
 * it under the file name the id calls for and look at the status, the reason and the caller's
 * pointer. A load hands out an item only on success. The write limit used to force a failing save
 * is static state, so it has to be put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Components/Presets/detail/KvPresetSerializer.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"

namespace
{
using KV::Preset::FileStatus;
using KV::Preset::KvPresetItem;
using KV::Preset::KvPresetSerializer;
using KV::Preset::PresetType;

class KvPresetSerializerTest : public KV::Test::KvPresetTest
{
protected:
    // Restores the limit even when a test ends early; left in place, it would reach the saves of
    // later tests.
    ~KvPresetSerializerTest() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    // A user preset file is named after its id without dashes. The loader compares the two, so a
    // test that writes its own document must use the matching name to get past that check.
    static juce::File presetFile(const std::string& id_text)
    {
        return userPresetsFolder().getChildFile(juce::String(id_text) + ".preset");
    }
};

TEST_F(KvPresetSerializerTest, SavesTheGoldenDocumentAndLoadsItBackEqual)
{
    const auto item = KV::Test::makeFilledItem("A", KV::Test::GoldenPresetId, 1000);
    ASSERT_EQ(KvPresetSerializer().saveUserPreset(item), FileStatus::Ok);

    const juce::File file = presetFile(KV::Test::GoldenPresetId);
    // Saving also leaves the path in the item.
    EXPECT_EQ(item->getFilename(), file.getFullPathName().toStdString());
    EXPECT_EQ(KV::Test::readTextFile(file), KV::Test::goldenPresetDocument());

    // A second save writes the same bytes to the same file.
    ASSERT_EQ(KvPresetSerializer().saveUserPreset(item), FileStatus::Ok);
    EXPECT_EQ(KV::Test::readTextFile(file), KV::Test::goldenPresetDocument());

    KvPresetItem::Ptr loaded;
    ASSERT_EQ(KvPresetSerializer().loadUserPreset(file, loaded), FileStatus::Ok);
    ASSERT_TRUE(loaded && loaded->getPresetPtr());
    const auto preset = loaded->getPresetPtr();
    EXPECT_EQ(preset->getName(), "A");
    EXPECT_EQ(preset->getDescription(), "");
    EXPECT_EQ(preset->getId().toStdString(), KV::Test::GoldenPresetId);
    EXPECT_EQ(preset->getPositionIndex(), 1000);
    EXPECT_EQ(preset->getPresetType(), PresetType::User);
    EXPECT_EQ(loaded->getFilename(), file.getFullPathName().toStdString());
    EXPECT_EQ(loaded->getSettings().getHash(), item->getSettings().getHash());
    // The item's hash takes in the descriptor as well as the settings, so this also covers values
    // not compared one by one above.
    EXPECT_EQ(loaded->getHash(), item->getHash());
}

TEST_F(KvPresetSerializerTest, ReadsMembersInAnyOrderAndTheDashedIdForm)
{
    std::string text = KV::Test::goldenPresetDocument();
    // The name moves from its usual place to behind the position, next to a member the loader does
    // not know and has to pass over.
    text = KV::Test::replacedFirst(text, "\"preset_name\": \"A\",\n", "");
    text = KV::Test::replacedFirst(text, "\"position_index\": 1000\n",
                                   "\"position_index\": 1000,\n\"extra\": 1,\n\"preset_name\": \"A\"\n");
    // Only the document gets the dashes, the file name stays without them: the ids are matched by
    // value, and reading back gives the plain form.
    text = KV::Test::replacedFirst(text, "\"id\": \"00112233445566778899aabbccddeeff\"",
                                   "\"id\": \"00112233-4455-6677-8899-aabbccddeeff\"");
    const juce::File file = presetFile(KV::Test::GoldenPresetId);
    KV::Test::writeTextFile(file, text);

    KvPresetItem::Ptr loaded;
    ASSERT_EQ(KvPresetSerializer().loadUserPreset(file, loaded), FileStatus::Ok);
    EXPECT_EQ(loaded->getPresetPtr()->getName(), "A");
    EXPECT_EQ(loaded->getPresetPtr()->getId().toStdString(), KV::Test::GoldenPresetId);
}

// Numbers outside the range of a double read as the double they are or are
// refused; the number parser alone read zero as 1e216, crashed on them or
// read a number just above the largest double as infinity. The largest
// double and what rounds to it read exactly.
TEST_F(KvPresetSerializerTest, NumbersOutsideTheRangeOfADoubleReadAsZeroOrAreRefused)
{
    // The number is kept as text because its spelling is what is tested; a double literal would
    // already have been rounded by the compiler.
    struct Case
    {
        std::string number;
        bool loads;
        double value; // read, with its sign
    };
    // Three of these blocks after a 1 make 1e300, so with e308 the value is 1e608, and with .5e9
    // about 1e309; both are past the largest double.
    const std::string hundred_zeros(100, '0');
    // The limit lies halfway between this value and the next power of two, near
    // 1.7976931348623158079e308. So ...3158e308 still rounds down to the largest double, while
    // ...315808e308 lies above the halfway point and is refused. At the small end, 9339999.3E-339
    // is about 9.3e-333, below the smallest subnormal of about 4.9e-324, and reads as zero.
    constexpr double largest = 1.7976931348623157e308;
    const Case cases[] = {
        {"0e51", true, 0.0},
        {"0E+51", true, 0.0},
        {"-0e-60", true, -0.0},
        {"0.0e400", true, 0.0},
        {"0." + hundred_zeros, true, 0.0},
        {"-0.00000000000000000000000000000e-300", true, -0.0},
        {"9339999.33333333333E-339", true, 0.0},
        {"-0." + hundred_zeros + "1e-300", true, -0.0},
        {"0e30", true, 0.0},
        {"0", true, 0.0},
        {"1" + hundred_zeros + hundred_zeros + hundred_zeros + "e308", false, 0.0},
        {"-1" + hundred_zeros + hundred_zeros + hundred_zeros + ".5e9", false, 0.0},
        {"1.7976931348623157e308", true, largest},
        {"-1.7976931348623158e308", true, -largest},
        {"1.7976931348623155e308", true, std::nextafter(largest, 0.0)},
        {"1.8e308", false, 0.0},
        {"1.797693134862315808e308", false, 0.0},
        {"-1.797693134862315808e308", false, 0.0},
    };
    // Each call overwrites the same file, so the document on disk always holds just the number
    // under test in place of -3.5.
    const auto load = [](const std::string& number, KvPresetItem::Ptr& loaded, std::string& reason)
    {
        const std::string text = KV::Test::replacedFirst(KV::Test::goldenPresetDocument(), "\"VerticalOffset\": -3.5",
                                                         "\"VerticalOffset\": " + number);
        const juce::File file = presetFile(KV::Test::GoldenPresetId);
        KV::Test::writeTextFile(file, text);
        return KvPresetSerializer().loadUserPreset(file, loaded, reason);
    };
    // Every refusal is the one a number far beyond a double gets.
    KvPresetItem::Ptr beyond;
    std::string beyond_reason;
    ASSERT_EQ(load("1e999", beyond, beyond_reason), FileStatus::Failed);
    for (const Case& c : cases)
    {
        // Cut to 60 characters because some rows are more than 300 digits long.
        SCOPED_TRACE(c.number.substr(0, 60));
        KvPresetItem::Ptr loaded;
        std::string reason;
        const FileStatus status = load(c.number, loaded, reason);
        if (!c.loads)
        {
            EXPECT_EQ(status, FileStatus::Failed);
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(reason, beyond_reason);
            // A refused load leaves the pointer null, so the value checks below must not be
            // reached.
            continue;
        }
        ASSERT_EQ(status, FileStatus::Ok) << reason;
        const double value = loaded->getSettings().m_layout_settings.m_pitch_control_settings.m_vertical_offset.get();
        EXPECT_EQ(value, c.value);
        // -0.0 and 0.0 compare equal, so the sign of a zero needs its own check.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

// Each malformed document fails to load with its reason, and the caller's
// pointer stays as it was.
TEST_F(KvPresetSerializerTest, RefusesMalformedDocumentsWithTheirReason)
{
    // The file id is separate from the text so that a row can make the two disagree. The reason is
    // only a part of the expected message; an empty one accepts any message that is not empty.
    struct Case
    {
        const char* name;
        std::string text;
        const char* file_id;
        const char* reason;
    };
    const std::string golden = KV::Test::goldenPresetDocument();
    const std::string other_id = "ffeeddccbbaa99887766554433221100";
    // Each edit is meant to leave one thing wrong. The null id is also used as the file name, or
    // the mismatch would be reported instead. The spaces after the document are valid JSON, so
    // only the added 16 MiB count. The zero byte is built with a length, since a plain "\0"
    // literal would append nothing. In cereal's pointer ids the top bit marks an object that
    // follows: 2147483649 is 2147483648 + 1. An id of 0 is a null pointer, and 5 refers back to an
    // object not read before.
    const Case cases[] = {
        {"cut off", golden.substr(0, golden.size() / 2), KV::Test::GoldenPresetId, ""},
        {"not JSON", "preset", KV::Test::GoldenPresetId, ""},
        {"missing member", KV::Test::replacedFirst(golden, "\"preset_name\": \"A\",\n", ""), KV::Test::GoldenPresetId,
         "provided NVP (preset_name) not found"},
        {"missing version",
         KV::Test::replacedFirst(golden, "\"data\": {\n                    \"cereal_class_version\": 200,\n",
                                 "\"data\": {\n"),
         KV::Test::GoldenPresetId, "provided NVP (cereal_class_version) not found"},
        {"position of the wrong kind", KV::Test::replacedFirst(golden, "\"position_index\": 1000", "\"position_index\": 3.0"),
         KV::Test::GoldenPresetId, "rapidjson internal assertion failure"},
        {"name of the wrong kind", KV::Test::replacedFirst(golden, "\"preset_name\": \"A\"", "\"preset_name\": 7"),
         KV::Test::GoldenPresetId, "rapidjson internal assertion failure"},
        {"empty name", KV::Test::goldenPresetDocument(""), KV::Test::GoldenPresetId, "The preset has no name."},
        {"null id", KV::Test::goldenPresetDocument("A", "00000000000000000000000000000000"),
         "00000000000000000000000000000000", "The preset has the null id."},
        {"id not matching the file name", golden, other_id.c_str(), "The preset id does not match the file name."},
        {"no descriptor", KV::Test::replacedFirst(golden, "\"id\": 2147483649", "\"id\": 0"), KV::Test::GoldenPresetId,
         "The preset document holds no preset."},
        {"unknown descriptor reference", KV::Test::replacedFirst(golden, "\"id\": 2147483649", "\"id\": 5"),
         KV::Test::GoldenPresetId, "Could not find id 5"},
        {"nested a million levels deep", "{\"preset\":" + std::string(1000000, '['), KV::Test::GoldenPresetId,
         "nests objects and arrays deeper than 64 levels"},
        {"zero byte", golden + std::string(1, '\0'), KV::Test::GoldenPresetId, "holds a zero byte"},
        {"larger than a document", golden + std::string(16 << 20, ' '), KV::Test::GoldenPresetId,
         "a document is read only up to"},
        {"not a number", KV::Test::replacedFirst(golden, "\"MinLand\": 0.005", "\"MinLand\": NaN"),
         KV::Test::GoldenPresetId, "rapidjson internal assertion failure"},
        {"infinity", KV::Test::replacedFirst(golden, "\"InputSensitivity\": -6.0", "\"InputSensitivity\": -Infinity"),
         KV::Test::GoldenPresetId, "rapidjson internal assertion failure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::File file = presetFile(c.file_id);
        KV::Test::writeTextFile(file, c.text);
        // A real item instead of null, so that a loader that clears the pointer on failure is
        // caught as well as one that replaces it.
        const auto before = std::make_shared<KvPresetItem>();
        KvPresetItem::Ptr item = before;
        std::string reason;
        EXPECT_EQ(KvPresetSerializer().loadUserPreset(file, item, reason), FileStatus::Failed);
        EXPECT_EQ(item, before);
        EXPECT_FALSE(reason.empty());
        // Finding an empty text always succeeds, which is why the check before this one asks for a
        // reason at all.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // Rows share file names, so each one clears away its file before the next.
        file.deleteFile();
    }
}

TEST_F(KvPresetSerializerTest, AFailedSaveLeavesTheOldFile)
{
    const auto item = KV::Test::makeFilledItem("A", KV::Test::GoldenPresetId, 1000);
    ASSERT_EQ(KvPresetSerializer().saveUserPreset(item), FileStatus::Ok);
    const juce::File file = presetFile(KV::Test::GoldenPresetId);
    const std::string before = KV::Test::readTextFile(file);

    // The new name changes the document, so a file that had been overwritten could not pass for
    // the old one.
    item->getPresetPtr()->setName("A renamed preset");
    KvSafeFileWriter::setWriteLimitForTesting(16);
    EXPECT_EQ(KvPresetSerializer().saveUserPreset(item), FileStatus::Failed);
    KvSafeFileWriter::setWriteLimitForTesting(-1);

    EXPECT_EQ(KV::Test::readTextFile(file), before);
    // The one file is the old preset: a temporary file left behind by the failed save would be
    // counted here.
    EXPECT_EQ(userPresetsFolder().findChildFiles(juce::File::findFiles, false, "*").size(), 1);
    takeError(KV::ErrorHandling::ErrorCode::File::Write);
}

TEST_F(KvPresetSerializerTest, FormsFileNamesFromTheIdForUserPresets)
{
    // The name carries separators and parent steps. The expected path is built from the id alone,
    // so nothing of the name may reach the file system.
    const auto item = KV::Test::makeFilledItem("A/../../B", KV::Test::GoldenPresetId, 1000);
    std::string path;
    ASSERT_EQ(KvPresetSerializer::getFilename(item, path), FileStatus::Ok);
    EXPECT_EQ(path, presetFile(KV::Test::GoldenPresetId).getFullPathName().toStdString());
    EXPECT_EQ(item->getFilename(), path);

    // A name once given stays, whatever the file is called.
    item->setFilename("/somewhere/else.preset");
    ASSERT_EQ(KvPresetSerializer::getFilename(item, path), FileStatus::Ok);
    EXPECT_EQ(path, "/somewhere/else.preset");
}

TEST_F(KvPresetSerializerTest, LoadsAMissingFileAsFailed)
{
    // Starts null and must stay null; a missing file is reported through the status, not by an
    // exception.
    KvPresetItem::Ptr item;
    EXPECT_EQ(KvPresetSerializer().loadUserPreset(presetFile(KV::Test::GoldenPresetId), item), FileStatus::Failed);
    EXPECT_FALSE(item);
}
} // namespace

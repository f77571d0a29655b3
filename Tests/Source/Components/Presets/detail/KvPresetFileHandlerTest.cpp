/*
 * Runs the preset file handler against a real user presets folder and checks both what it returns
 * and which files are left. A load reports Ok, PartlyFailed or Failed depending on whether none,
 * some or all of the preset files found were bad, and renames the bad ones so that the next load
 * passes over them. Factory presets come from memory and leave the folder untouched, and saving or
 * deleting one is refused. The tests write files by hand, call the handler, then compare the
 * folder's names as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetFileHandler.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Preset::FileStatus;
using KV::Preset::KvPresetFileHandler;
using KV::Preset::KvPresetItem;
using KV::Preset::PresetType;

class KvPresetFileHandlerTest : public KV::Test::KvPresetTest
{
protected:
    // Builds the path from an id and an extension, so the same id also gives the names of files
    // set aside, such as id + ".preset.2.inactive".
    static juce::File presetFile(const std::string& id_text, const char* extension = ".preset")
    {
        return userPresetsFolder().getChildFile(juce::String(id_text) + extension);
    }

    // Lists files only and does not enter sub-folders. The set makes comparisons independent of
    // the order in which the file system returns the names, and an unexpected extra file fails the
    // test as surely as a missing one.
    static std::set<std::string> folderNames()
    {
        std::set<std::string> names;
        for (const auto& file : userPresetsFolder().findChildFiles(juce::File::findFiles, false, "*"))
            names.insert(file.getFileName().toStdString());
        return names;
    }

    // The test framework builds a new fixture object for each test, so no test sees a handler that
    // another one has used.
    KvPresetFileHandler m_files;
};

TEST_F(KvPresetFileHandlerTest, AnEmptyFolderLoadsNothing)
{
    std::vector<KvPresetItem::Ptr> items;
    EXPECT_EQ(m_files.loadPresets(PresetType::User, items), FileStatus::Ok);
    EXPECT_TRUE(items.empty());
}

// Good files load; every malformed one is set aside as ".inactive" and is
// not listed again; other names and sub-folders are never read.
TEST_F(KvPresetFileHandlerTest, SetsMalformedFilesAsideAndKeepsTheGoodOnes)
{
    const std::string good_a = "0000000000000000000000000000000a";
    const std::string good_b = "0000000000000000000000000000000b";
    const std::string golden = KV::Test::goldenPresetDocument();
    // The id in the document is the same as the file's name, which a file must satisfy to be
    // loaded.
    KV::Test::writeTextFile(presetFile(good_a), KV::Test::goldenPresetDocument("Good A", good_a, "1000"));
    KV::Test::writeTextFile(presetFile(good_b), KV::Test::goldenPresetDocument("Good B", good_b, "1001"));

    struct Bad
    {
        std::string id;
        std::string text;
    };
    // Each entry is a way for a file to be refused. Among them are JSON that ends too early, a
    // required member cut out together with its comma so that the syntax stays valid, and a string
    // where a number belongs. The last is the unchanged golden document, saved under a name
    // without passing that name in as its id.
    const std::vector<Bad> bad = {
        {"000000000000000000000000000000c1", "{"},
        {"000000000000000000000000000000c2", KV::Test::replacedFirst(golden, "\"description\": \"\",\n", "")},
        {"000000000000000000000000000000c3", KV::Test::replacedFirst(golden, "\"position_index\": 1000", "\"position_index\": \"x\"")},
        {"000000000000000000000000000000c4", KV::Test::goldenPresetDocument("", "000000000000000000000000000000c4")},
        {"00000000000000000000000000000000", KV::Test::goldenPresetDocument("A", "00000000000000000000000000000000")},
        {"000000000000000000000000000000c6", golden},
    };
    for (const auto& b : bad)
        KV::Test::writeTextFile(presetFile(b.id), b.text);
    // A complete document, so only its extension can keep it from being loaded.
    KV::Test::writeTextFile(presetFile("notes", ".txt"), golden);
    // This one has a proper name as well; it is passed over because it lies in a sub-folder.
    KV::Test::writeTextFile(userPresetsFolder().getChildFile("sub").getChildFile(good_a + ".preset"), golden);

    std::vector<KvPresetItem::Ptr> items;
    // PartlyFailed tells the caller that the list is usable but that some files were refused.
    EXPECT_EQ(m_files.loadPresets(PresetType::User, items), FileStatus::PartlyFailed);
    std::set<std::string> names;
    for (const auto& item : items)
        names.insert(item->getPresetPtr()->getName());
    EXPECT_EQ(names, (std::set<std::string>{"Good A", "Good B"}));

    // Bad files keep their content and full name and only gain a suffix; the good ones and the
    // text file stay as they were.
    std::set<std::string> expected = {good_a + ".preset", good_b + ".preset", "notes.txt"};
    for (const auto& b : bad)
        expected.insert(b.id + ".preset.inactive");
    EXPECT_EQ(folderNames(), expected);

    // The second start finds only the good files.
    items.clear();
    // The files set aside no longer end in ".preset", so they are not found again and the result
    // is Ok, not PartlyFailed.
    EXPECT_EQ(m_files.loadPresets(PresetType::User, items), FileStatus::Ok);
    EXPECT_EQ(items.size(), 2u);
}

TEST_F(KvPresetFileHandlerTest, AFolderOfOnlyBadFilesFails)
{
    // Valid JSON, but an array where an object is expected, so syntax alone does not make a file
    // good.
    KV::Test::writeTextFile(presetFile("000000000000000000000000000000c1"), "[]");
    std::vector<KvPresetItem::Ptr> items;
    // An item placed in the list beforehand shows that a failed load neither clears the list nor
    // adds to it.
    items.push_back(std::make_shared<KvPresetItem>());
    EXPECT_EQ(m_files.loadPresets(PresetType::User, items), FileStatus::Failed);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(folderNames(), (std::set<std::string>{"000000000000000000000000000000c1.preset.inactive"}));
}

// A file set aside earlier under the same name is kept; the new one takes the next free name.
TEST_F(KvPresetFileHandlerTest, SettingAsideKeepsAnEarlierInactiveFile)
{
    const std::string id = "000000000000000000000000000000c1";
    KV::Test::writeTextFile(presetFile(id, ".preset.inactive"), "earlier");
    KV::Test::writeTextFile(presetFile(id, ".preset.2.inactive"), "earlier too");
    KV::Test::writeTextFile(presetFile(id), "{");
    std::vector<KvPresetItem::Ptr> items;
    EXPECT_EQ(m_files.loadPresets(PresetType::User, items), FileStatus::Failed);
    // The plain suffix and number 2 are taken, so the search goes on to 3. Numbering starts at 2,
    // as the unnumbered name counts as the first.
    EXPECT_EQ(folderNames(), (std::set<std::string>{id + ".preset.inactive", id + ".preset.2.inactive",
                                                    id + ".preset.3.inactive"}));
    // The contents are checked too, since the names alone would not show an earlier file
    // overwritten by the new one.
    EXPECT_EQ(KV::Test::readTextFile(presetFile(id, ".preset.inactive")), "earlier");
    EXPECT_EQ(KV::Test::readTextFile(presetFile(id, ".preset.2.inactive")), "earlier too");
    EXPECT_EQ(KV::Test::readTextFile(presetFile(id, ".preset.3.inactive")), "{");
}

TEST_F(KvPresetFileHandlerTest, LoadsTheEightFactoryPresetsInOrder)
{
    std::vector<KvPresetItem::Ptr> items;
    EXPECT_EQ(m_files.loadPresets(PresetType::Factory, items), FileStatus::Ok);
    ASSERT_EQ(items.size(), 8u);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i]->getPresetPtr()->getPositionIndex(), static_cast<int>(i) + 1);
        EXPECT_TRUE(items[i]->getPresetPtr()->isFactoryPreset());
        EXPECT_EQ(items[i]->getFilename(), "No File. Loaded from Memory.");
    }
    // Loading factory presets must not write copies of them to the user's folder.
    EXPECT_TRUE(folderNames().empty());
}

TEST_F(KvPresetFileHandlerTest, SavesAndDeletesUserPresetsAndRefusesFactoryPresets)
{
    const auto item = KV::Test::makeFilledItem("A", KV::Test::GoldenPresetId, 1000);
    // Starts with the opposite of the expected answer, so a call that returned Ok without setting
    // it would be caught.
    bool exists = true;
    EXPECT_EQ(m_files.existsPresetFile(item, exists), FileStatus::Ok);
    EXPECT_FALSE(exists);
    EXPECT_EQ(m_files.savePreset(item), FileStatus::Ok);
    EXPECT_EQ(m_files.existsPresetFile(item, exists), FileStatus::Ok);
    EXPECT_TRUE(exists);
    EXPECT_EQ(m_files.deletePreset(item), FileStatus::Ok);
    EXPECT_TRUE(folderNames().empty());
    // Deleting again finds no file, which is no failure.
    EXPECT_EQ(m_files.deletePreset(item), FileStatus::Ok);

    // The recorder must exist before the refused calls, since it counts the failed checks they
    // raise.
    KV::Test::KvFailedCheckRecorder checks;
    const auto factory = KV::Test::makeFilledItem("F", "0000000000000000000000000000000f", 1);
    factory->getPresetPtr()->setFactoryPreset(true);
    // A refusal shows in two ways, both tested: the call returns Failed, and a check with this
    // message fails exactly once.
    KV::Test::failingCheck("saving not supported", [&] { EXPECT_EQ(m_files.savePreset(factory), FileStatus::Failed); });
    KV::Test::failingCheck("deleting not supported",
                           [&] { EXPECT_EQ(m_files.deletePreset(factory), FileStatus::Failed); });
    EXPECT_EQ(checks.count("saving not supported"), 1);
    EXPECT_EQ(checks.count("deleting not supported"), 1);
    EXPECT_TRUE(folderNames().empty());
}
} // namespace

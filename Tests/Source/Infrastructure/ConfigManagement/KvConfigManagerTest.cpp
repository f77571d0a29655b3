/*
 * Checks how the configuration manager handles a developer file: key lookup, conversion to text,
 * bool and int, change of file, run levels and the search for the workspace root. Tests write real
 * files into a temporary folder of their own and pass the path to setConfigFilename, after which
 * the retrieve calls see the values. Where a check is meant to fail, its text is announced in a
 * scope around the failing call and then looked up in the captured log.
 */
#include "Source/Infrastructure/ConfigManagement/KvConfigTestFixture.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace KV::Config;

namespace
{
// A temporary folder removed with the object.
struct TempFolder
{
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("kv_config_", ""))
    {
        // The constructor has only picked an unused name so far; the folder does not exist until
        // this call.
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File write(const juce::String& name, const juce::String& content) const
    {
        auto file = folder.getChildFile(name);
        // The name may contain folders, as in "Work/Builds/Linux/Debug/Kelvane", so the parents
        // are made before the file is written.
        file.getParentDirectory().createDirectory();
        file.replaceWithText(content);
        return file;
    }
    juce::File folder;
};
} // namespace

class KvConfigManagerTest : public KV::Test::KvConfigTestFixture
{
protected:
    void load(const juce::String& content)
    {
        m_manager->setConfigFilename(m_temp.write("config.cfg", content).getFullPathName());
    }
    // As a member it is destroyed after TearDown, so the manager is gone before its files are
    // deleted.
    TempFolder m_temp;
};

TEST_F(KvConfigManagerTest, DeveloperFileValuesAreRead)
{
    // Comments, the empty line and the line without a separator must not disturb the two entries.
    // A line splits at its first equals sign, so the second one in Plain belongs to the value.
    // Spaces around the key and the enclosing quotes are dropped.
    load("# developer values\n"
         "KV_Cloud = \"/data/Shared Cloud\"\n"
         "; another comment\n"
         "\n"
         "Plain=value with = sign\n"
         "NoSeparatorLine\n");
    EXPECT_EQ(m_manager->retrieveConfigValueString("KV_Cloud", ""), "/data/Shared Cloud");
    EXPECT_EQ(m_manager->retrieveConfigValueString("Plain", ""), "value with = sign");
    // The key counts up to its first zero character.
    EXPECT_EQ(m_manager->retrieveConfigValueString(std::string_view("KV_Cloud\0junk", 13), ""), "/data/Shared Cloud");
}

TEST_F(KvConfigManagerTest, BooleanWords)
{
    load("A=On\nB=off\nC=2\nD=YES\nE=true\nF=1\nG=\" yes\"\nH=\"\"\nI=\"\n");
    const std::vector<std::tuple<const char*, bool, bool>> cases{
        // key, default, result
        {"A", false, true},  {"B", true, false},  {"C", true, false}, {"D", false, true}, {"E", false, true},
        {"F", false, true},  {"G", true, false},  {"H", true, true},  {"H", false, false}, {"I", true, true},
        {"Absent", true, true}, {"Absent", false, false},
    };
    // For keys with a value the default is the opposite of the result, so a lookup that wrongly
    // fell back would be noticed.
    for (const auto& [key, fallback, result] : cases)
        EXPECT_EQ(m_manager->retrieveConfigValueBool(key, fallback), result) << key << " default " << fallback;
}

TEST_F(KvConfigManagerTest, IntegersAndTexts)
{
    // Conversion skips leading spaces and stops at the first character that is no digit, so 42abc
    // gives 42. Big does not fit a 32-bit int, whose maximum is 2147483647.
    load("N=42abc\nM=\"  -7\"\nX=abc\nBig=99999999999\nEmpty=\"\"\n");
    EXPECT_EQ(m_manager->retrieveConfigValueInt("N", 0), 42);
    EXPECT_EQ(m_manager->retrieveConfigValueInt("M", 0), -7);
    EXPECT_EQ(m_manager->retrieveConfigValueInt("Empty", 5), 5);
    EXPECT_EQ(m_manager->retrieveConfigValueInt("Absent", 9), 9);
    // The default covers only absent or empty values; unusable text throws, so callers have to
    // expect exceptions.
    EXPECT_THROW(m_manager->retrieveConfigValueInt("X", 0), std::invalid_argument);
    EXPECT_THROW(m_manager->retrieveConfigValueInt("Big", 0), std::out_of_range);
    EXPECT_EQ(m_manager->retrieveConfigValueString("Absent", "fallback"), "fallback");
    EXPECT_EQ(m_manager->retrieveConfigValueString("Empty", "fallback"), "fallback");
}

TEST_F(KvConfigManagerTest, MissingKeyFailsTheCheckAndLeavesTheValue)
{
    KV::Test::KvLogCapture log;
    std::string value = "unchanged";
    {
        const KV::Test::KvExpectedFailedChecks expected("Config item does not exist.");
        EXPECT_FALSE(m_manager->retrieveConfigValue("Nothing", value));
    }
    // The output argument is left alone on failure, so a caller's preset value survives.
    EXPECT_EQ(value, "unchanged");
    EXPECT_TRUE(log.contains("key_exists && \"Config item does not exist.\""));
}

TEST_F(KvConfigManagerTest, NewFileDiscardsEarlierValues)
{
    load("First=1\n");
    EXPECT_TRUE(m_manager->retrieveConfigValueBool("First", false));
    m_manager->setConfigFilename(m_temp.write("other.cfg", "Second=2\n").getFullPathName());
    EXPECT_FALSE(m_manager->retrieveConfigValueBool("First", false));
    EXPECT_EQ(m_manager->retrieveConfigValueInt("Second", 0), 2);

    KV::Test::KvLogCapture log;
    {
        const KV::Test::KvExpectedFailedChecks expected("m_config_filename.existsAsFile()");
        m_manager->setConfigFilename(m_temp.folder.getChildFile("missing.cfg").getFullPathName());
    }
    EXPECT_TRUE(log.contains("m_config_filename.existsAsFile()"));
    // The missing file still replaced the old one: Second was 2 before and now yields the default.
    EXPECT_EQ(m_manager->retrieveConfigValueInt("Second", 0), 0);
}

TEST_F(KvConfigManagerTest, RunLevels)
{
    load("Key=1\n");
    {
        KV::Test::KvLogCapture log;
        const KV::Test::KvExpectedFailedChecks expected("Unknown Interfaceable state");
        m_manager->setRunLevel(Interfaceable::RunLevel::NotInitialized);
        EXPECT_TRUE(log.contains("Unknown Interfaceable state"));
    }
    // Running and Shutdown keep the loaded values, while Initializing drops them, so Key goes from
    // 1 to the default 0 although the file is unchanged.
    m_manager->setRunLevel(Interfaceable::RunLevel::Running);
    m_manager->setRunLevel(Interfaceable::RunLevel::Shutdown);
    EXPECT_EQ(m_manager->retrieveConfigValueInt("Key", 0), 1);
    m_manager->setRunLevel(Interfaceable::RunLevel::Initializing);
    EXPECT_EQ(m_manager->retrieveConfigValueInt("Key", 0), 0);
}

TEST_F(KvConfigManagerTest, RemoveEnclosingQuotes)
{
    // Quotes go only as a pair at both ends; a lone quote at one end or quotes inside stay. A text
    // that is just one quote character becomes empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\"abc\"", "abc"}, {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"\"", ""}, {"\"\"", ""}, {"", ""}, {"a\"b\"c", "a\"b\"c"},
    };
    // Each text is taken by value because the function edits it in place.
    for (auto [text, result] : cases)
    {
        const std::string original = text;
        KvConfigManager::removeEnclosingQuotes(text);
        EXPECT_EQ(text, result) << original;
    }
}

TEST_F(KvConfigManagerTest, LocatesTheWorkspaceAboveBuilds)
{
    const auto executable = m_temp.write("Work/Builds/Linux/Debug/Kelvane", "x");
    EXPECT_TRUE(m_manager->locateDeveloperConfigFile(executable));
    EXPECT_EQ(m_manager->getWorkspaceRoot(), m_temp.folder.getChildFile("Work"));
    // The path is set although no such file was written, so locating does not depend on the file
    // being there.
    EXPECT_EQ(m_manager->getConfigFilename(), m_temp.folder.getChildFile("Work/Builds/config.cfg"));

    KV::Test::KvLogCapture log;
    const auto outside = m_temp.write("Elsewhere/bin/Kelvane", "x");
    EXPECT_FALSE(m_manager->locateDeveloperConfigFile(outside));
    EXPECT_FALSE(m_manager->locateDeveloperConfigFile(juce::File()));
    EXPECT_EQ(log.count("Workspace root not found"), 2);
    // The failed searches leave the root found earlier in place.
    EXPECT_EQ(m_manager->getWorkspaceRoot(), m_temp.folder.getChildFile("Work"));
}

/*
 * Checks KvLogConfiguration against a temporary home folder: which old log files are pruned, what
 * is written at start with and without a configuration file, and how log files of the same second
 * are kept apart. Where setupLogging() is under test, any files it should find are prepared before
 * the call, and the folder, the captured lines or the log file are read after it. The call changes
 * logger state shared by the whole program, so the fixture puts the loggers back after each test.
 */
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Logging/KvLog.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvBuildVersion.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <easylogging++.h>

using KV::Logging::KvLogConfiguration;

class KvLogConfigurationTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the loggers are reconfigured while the temporary
    // home still exists.
    void TearDown() override
    {
        // Later tests of the program log to the console again.
        el::Configurations console;
        console.setToDefault();
        el::Loggers::reconfigureAllLoggers(console);
        // Resetting the configuration is not relied on to remove module filters. A setup without a
        // configuration file keeps DataLock lines out of the log, and that must not carry over
        // into later tests.
        KvLogger::clearFilters();
    }

    juce::File logFolder() const { return m_home.home().getChildFile(".local/share/Kelvane/log"); }

    // Looks at the folder itself and not at subfolders. Hidden files are listed too, because the
    // search flags do not exclude them, so ".hidden.log" can be checked by name.
    juce::StringArray namesInLogFolder() const
    {
        juce::StringArray names;
        for (const auto& f : logFolder().findChildFiles(juce::File::findFiles, false, "*"))
            names.add(f.getFileName());
        names.sort(false);
        return names;
    }

    // The framework builds a new fixture object for each test, so every test starts with its own
    // home and cannot count files left by another.
    KV::Test::KvTemporaryHome m_home;
};

TEST_F(KvLogConfigurationTest, OldLogFilesArePrunedToTen)
{
    logFolder().createDirectory();
    // The two-digit number makes the names sort by age: the file ending in 01 is the oldest, the
    // one ending in 12 the newest.
    for (int i = 1; i <= 12; ++i)
        logFolder().getChildFile(juce::String::formatted("kelvane_20200101-1200%02d.log", i)).replaceWithText("old");
    // Each of these names lacks the "kelvane_" prefix, the ".log" ending or both, so pruning must
    // neither count nor delete it.
    for (const char* other : {"notes.txt", "other.log", ".hidden.log", "kelvane_.txt"})
        logFolder().getChildFile(other).replaceWithText("keep");

    KvLogConfiguration::setupLogging();

    const auto names = namesInLogFolder();
    int kelvane_logs = 0;
    for (const auto& name : names)
        if (name.startsWith("kelvane_") && name.endsWith(".log"))
            ++kelvane_logs;
    // Twelve old files and the one of this run make 13, so three have to go to leave ten.
    EXPECT_EQ(kelvane_logs, 10);
    // The three oldest went; the nine newest old files and this run's stay.
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(names.contains(juce::String::formatted("kelvane_20200101-1200%02d.log", i))) << i;
    for (int i = 4; i <= 12; ++i)
        EXPECT_TRUE(names.contains(juce::String::formatted("kelvane_20200101-1200%02d.log", i))) << i;
    EXPECT_TRUE(names.contains(juce::File(KvLogConfiguration::getLogFilename()).getFileName()));
    for (const char* other : {"notes.txt", "other.log", ".hidden.log", "kelvane_.txt"})
        EXPECT_TRUE(names.contains(other)) << other;

    // Every "*.log" file is offered to the crash log, hidden ones included.
    juce::StringArray log_files;
    for (const auto& f : KvLogConfiguration::getLogFiles())
        log_files.add(f.getFileName());
    // The ten remaining logs plus "other.log" and ".hidden.log" make 12; the two ".txt" files are
    // left out.
    EXPECT_EQ(log_files.size(), 12);
    EXPECT_TRUE(log_files.contains("other.log"));
    EXPECT_TRUE(log_files.contains(".hidden.log"));
}

TEST_F(KvLogConfigurationTest, BannerAndDefaultsWithoutConfigurationFile)
{
    // Installed before setupLogging(), because the banner is written during that call.
    KV::Test::KvLogCapture capture;
    KvLogConfiguration::setupLogging();
    EXPECT_FALSE(KvLogConfiguration::isConfigFileFound());

    // The entries are searched for as parts of a line, so "Version hash    : " matches whatever
    // value follows; the value is checked separately below.
    const std::vector<std::string> banner{
        "------------------------------------------------------",
        "Application Kelvane is starting ...",
        "Log configuration file not found: " + KvLogConfiguration::getConfigFilename(),
        "Use default values to logging instead.",
        "App version     : " + KV::Test::projectVersion(),
        "Dev stage       : Release",
        "Version hash    : ",
        "Version counter : 2351",
    };
    const auto lines = capture.lines();
    // Index of the banner line awaited next. It moves on only when that line is found, so the
    // banner must come in this order, while other lines may stand in between.
    std::size_t next = 0;
    for (const auto& line : lines)
        if (next < banner.size() && line.find("[    Logger] " + banner[next]) != std::string::npos)
            ++next;
    // The message tests the index again because after full success it equals the size, and
    // banner[next] would then be out of range.
    EXPECT_EQ(next, banner.size()) << "banner line missing: " << (next < banner.size() ? banner[next] : "");
    // The build id: the commit the program was built from.
    const std::string hash_line = "[    Logger] Version hash    : ";
    for (const auto& line : lines)
        if (const auto at = line.find(hash_line); at != std::string::npos)
        {
            const std::string id = line.substr(at + hash_line.size());
            // Cuts off trailing spaces and line ends: for "abc\n" the last other character is at
            // 2, so substr(0, 3) keeps "abc". If nothing else is there, npos + 1 wraps to 0 and
            // the id is empty.
            EXPECT_TRUE(KV::Test::isTheSourceTreesCommit(id.substr(0, id.find_last_not_of(" \r\n") + 1)));
        }

    // The two lines differ in module, not in level, so the missing one shows that the module was
    // filtered.
    KV_LOG(Info, DataLock, "data lock line");
    KV_LOG(Info, General, "general line");
    // The file is read straight from disk, so lines still buffered by the logger have to be
    // written out first.
    el::Loggers::flushAll();
    const auto content = juce::File(KvLogConfiguration::getLogFilename()).loadFileAsString();
    EXPECT_TRUE(content.contains("Application Kelvane is starting ..."));
    EXPECT_TRUE(content.contains("general line"));
    EXPECT_FALSE(content.contains("data lock line"));
    // Line layout: date and time, the one-letter level, the message.
    EXPECT_TRUE(juce::StringArray::fromLines(content).joinIntoString("\n").containsIgnoreCase(" I "));
}

TEST_F(KvLogConfigurationTest, ConfigurationFileIsUsedButLogGoesToThisRunsFile)
{
    // Filters left by an earlier setup would drop the DataLock line and make this test fail for
    // the wrong reason.
    KvLogger::clearFilters();
    const auto data = m_home.home().getChildFile(".local/share/Kelvane");
    data.createDirectory();
    const auto elsewhere = m_home.home().getChildFile("elsewhere.log");
    // The file names another target and another line format. The format must be taken over, but
    // the target must not.
    data.getChildFile("logging.conf")
        .replaceWithText("* GLOBAL:\n"
                         "   FORMAT = \"%level %msg\"\n"
                         "   FILENAME = \"" + elsewhere.getFullPathName() + "\"\n"
                         "   TO_FILE = true\n"
                         "   TO_STANDARD_OUTPUT = false\n");

    KV::Test::KvLogCapture capture;
    KvLogConfiguration::setupLogging();
    EXPECT_TRUE(KvLogConfiguration::isConfigFileFound());
    EXPECT_TRUE(capture.contains("Log configuration file: " + data.getChildFile("logging.conf").getFullPathName().toStdString()));
    EXPECT_FALSE(capture.contains("Use default values to logging instead."));

    KV_LOG(Info, DataLock, "data lock line");
    el::Loggers::flushAll();
    const auto content = juce::File(KvLogConfiguration::getLogFilename()).loadFileAsString();
    // With the format "%level %msg" the level is written as a whole word, so "INFO" shows that the
    // file's format is in use.
    EXPECT_TRUE(content.contains("INFO"));
    EXPECT_TRUE(content.contains("data lock line"));
    // The other file may exist, as long as the line did not go there.
    EXPECT_FALSE(elsewhere.existsAsFile() && elsewhere.loadFileAsString().contains("data lock line"));
}

TEST_F(KvLogConfigurationTest, TwoStartsInOneSecondKeepBothLogs)
{
    // One start time text for all three: the starts fall in the same second.
    const juce::String same_second = "20260101-120000";
    const auto first = KvLogConfiguration::createLogFile(same_second);
    // The text serves as a marker: if a later start reused or emptied this file, the comparison
    // below would notice.
    first.replaceWithText("live log of the first start");
    const auto second = KvLogConfiguration::createLogFile(same_second);
    const auto third = KvLogConfiguration::createLogFile(same_second);
    EXPECT_TRUE(first.getFileName().contains(same_second));
    EXPECT_TRUE(second.getFileName().contains(same_second));
    ASSERT_TRUE(first.existsAsFile());
    EXPECT_EQ(first.loadFileAsString(), "live log of the first start");
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_TRUE(second.existsAsFile());
    EXPECT_TRUE(third.existsAsFile());
    // The names must still have the prefix and ending of a normal log file, so that a variant made
    // for a repeated second is recognised as one.
    for (const auto& f : {first, second, third})
        EXPECT_TRUE(f.getFileName().matchesWildcard("kelvane_*.log", false)) << f.getFileName();
    // Same-second files sort after the first one, so pruning keeps the newest.
    EXPECT_LT(first.getFileNameWithoutExtension().toStdString(), second.getFileNameWithoutExtension().toStdString());
}

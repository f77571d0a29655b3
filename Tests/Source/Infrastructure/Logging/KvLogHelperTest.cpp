/*
 * Checks the exact text that KvLogHelper writes for titles, section headers, name and value lines
 * and system reports, and how it falls back to its own level and module. The tests capture the log
 * while the helper writes, and texts() strips each line down to its message so that it can be
 * compared by index.
 */
#include "Infrastructure/Logging/KvLogHelper.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <regex>

using KV::Logging::KvLogHelper;
using Level = Orlisk::Lib::Logging::LogLevel;

namespace
{
// The message text of each captured line, after the module field.
std::vector<std::string> texts(const KV::Test::KvLogCapture& log)
{
    std::vector<std::string> result;
    for (const auto& line : log.lines())
    {
        // The text follows the ten-character module field "[   General] ".
        static const std::regex module_field("\\[[ A-Za-z]{10}\\] ");
        std::smatch match;
        // The suffix is everything after the module field; a line without such a field is kept
        // whole rather than dropped.
        auto text = std::regex_search(line, match, module_field) ? match.suffix().str() : line;
        // Line ends are removed so that the tests can compare for equality.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        result.push_back(text);
    }
    return result;
}
} // namespace

TEST(KvLogHelper, TitlesAndHeaders)
{
    KvLogHelper helper(Level::Info, LogModule::General);
    KV::Test::KvLogCapture log;
    helper.logTitle("0123456789");
    helper.logTitle("0123456789A");
    helper.logSectionHeader("Section");
    const auto lines = texts(log);
    // Each title takes three lines and the header one, 3 + 3 + 1 = 7, so the second title's text
    // is at index 4.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(61, '-'));
    // The rule is 61 wide and the title 10, which leaves 51; half of that, rounded down, is 25.
    // The 11-character title leaves 50 and gets the same indent.
    EXPECT_EQ(lines[1], std::string(25, ' ') + "0123456789");
    EXPECT_EQ(lines[4], std::string(25, ' ') + "0123456789A");
    EXPECT_EQ(lines[6], "         -----   Section   -----");
}

TEST(KvLogHelper, ValueLines)
{
    KvLogHelper helper(Level::Info, LogModule::General);
    KV::Test::KvLogCapture log;
    helper.logValue("Name", juce::String("value"));
    helper.logValue(std::string(45, 'x'), 7);
    // A width of 0 turns the padding off, so the colon follows the name directly.
    helper.setWidth(0);
    helper.logValue("Flag", true);
    helper.logValue("Enum", LogModule::Audio);
    const auto lines = texts(log);
    ASSERT_EQ(lines.size(), 4u);
    // The name column is 40 wide by default: 4 characters plus 36 spaces. The 45-character name of
    // the next line is neither cut nor padded.
    EXPECT_EQ(lines[0], "Name" + std::string(36, ' ') + ": value");
    EXPECT_EQ(lines[1], std::string(45, 'x') + ": 7");
    EXPECT_EQ(lines[2], "Flag: 1");
    // An enum value is written as its number, not as its name.
    EXPECT_EQ(lines[3], "Enum: 8");
}

TEST(KvLogHelper, DefaultsAndReports)
{
    KvLogHelper helper(Level::Warning, LogModule::Audio);
    // A value-initialized level or module counts as not given and yields the helper's own; any
    // real value is passed through, as the next line shows.
    EXPECT_EQ(helper.getLevel(Level{}), Level::Warning);
    EXPECT_EQ(helper.getLevel(Level::Debug), Level::Debug);
    EXPECT_EQ(helper.getModule(LogModule{}), LogModule::Audio);
    EXPECT_EQ(helper.getModule(LogModule::Test), LogModule::Test);

    KV::Test::KvLogCapture log;
    helper.logOperatingSystemInfo(true);
    helper.logHardwareInfo(false);
    helper.logMemoryInfo(true);
    const auto lines = texts(log);
    ASSERT_EQ(lines.size(), 16u);
    // The prefix counts towards the column: "OS:Operating system" has 19 characters, and 21 spaces
    // bring it to 40.
    EXPECT_EQ(lines[0].rfind("OS:Operating system" + std::string(21, ' ') + ": ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[8].rfind("Number of CPUs", 0), 0u) << lines[8];
    EXPECT_EQ(lines[15].rfind("Mem:Page size", 0), 0u) << lines[15];
    const auto all = log.lines();
    const auto& first = all.front();
    EXPECT_TRUE(first.find("WARNING") != std::string::npos || first.find(" W ") != std::string::npos) << first;
}

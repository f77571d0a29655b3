#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <JuceHeader.h>

#include "Infrastructure/Common/KvTextIds.h"
#include "KvBinaryData.h"

namespace KV::Test
{
namespace
{
struct Entry
{
    std::string key;
    std::string value;
};

// Splits a table into its entries, checking the line form on the way.
std::vector<Entry> readTable(const char* data, int size)
{
    const std::string text(data, static_cast<std::size_t>(size));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);

    static const std::regex line_form(R"re("((?:[^"\\]|\\.)+)"="((?:[^"\\]|\\.)+)")re");
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < text.size())
    {
        const auto end = text.find('\n', start);
        const auto line = text.substr(start, end - start);
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, line_form)) << line;
        if (match.size() == 3)
            entries.push_back({match[1], match[2]});
        start = end + 1;
    }
    return entries;
}
} // namespace

TEST(KvTextTablesTest, BothTablesHoldTheSameKeysInTheSameOrder)
{
    const auto english = readTable(BinaryData::en_strings, BinaryData::en_stringsSize);
    const auto test_language = readTable(BinaryData::xx_strings, BinaryData::xx_stringsSize);

    ASSERT_EQ(english.size(), 616u);
    ASSERT_EQ(test_language.size(), english.size());
    std::set<std::string> keys;
    std::map<std::string, int> by_prefix;
    for (std::size_t i = 0; i < english.size(); ++i)
    {
        EXPECT_EQ(test_language[i].key, english[i].key);
        EXPECT_EQ(test_language[i].value, "XXXX") << test_language[i].key;
        EXPECT_TRUE(keys.insert(english[i].key).second) << "repeated key " << english[i].key;
        for (const char* prefix : {"TextIdEnum", "TextIdDialog", "TextIdMain", "TextIdError", "TextIdIssue"})
            if (english[i].key.rfind(prefix, 0) == 0)
                ++by_prefix[prefix];
    }
    EXPECT_EQ(by_prefix["TextIdEnum"], 228);
    // Nineteen beyond the original tables: a side whose data file was lost
    // is generated again, and an export stops at it; a float master keeps
    // samples beyond full scale, and says so in its title; a command refused
    // while processing runs says why (its title, the two messages, the seven
    // kinds of processing and the two things to do); a setting a file holds
    // that is replaced on reading (title and message).
    EXPECT_EQ(by_prefix["TextIdDialog"], 175);
    // Two beyond the original tables: a row clicked while the rows were away
    // that had gone when they came back (its box's title and message).
    EXPECT_EQ(by_prefix["TextIdMain"], 118);
    // Twenty-eight beyond the original tables: the refusals of audio that
    // would not fit into memory, of more tracks than a side holds, of a save
    // without a track's master file or with one changed, of a master file
    // that cannot be used for a side shown, an open, an export or a groove
    // laid out, and of a setting the groove cannot be laid out with (its
    // text, the five forms of its range and the four reasons given for one,
    // the value too large, too small or below two decimals, and the three
    // ways to the place where it is changed); a file that finds its disk
    // full (a file before kept, or none); a document refused for what it
    // holds, with the reason.
    EXPECT_EQ(by_prefix["TextIdError"], 65);
    EXPECT_EQ(by_prefix["TextIdIssue"], 30);

    EXPECT_EQ(english.front().key, "TextIdErrorGenericError");
    EXPECT_EQ(english.front().value, "Error");
    EXPECT_EQ(keys.count("TextIdErrorProjectReadingDefaultProjectFailed "), 1u);
    EXPECT_EQ(keys.count("not_defined_text_id"), 0u);
    EXPECT_EQ(keys.count("TextIdEmpty"), 0u);
    // Every key constant but the two special ones has an entry.
    for (const auto& id : {Resources::TextIdErrorGenericInternalError, Resources::TextIdDialogLimitedDiskSpaceTitle,
                           Resources::TextIdEnumKvGeneratorModeSweep, Resources::TextIdIssueFixIncreaseLandDescription,
                           Resources::TextIdMainStatusSwitchCurrentTrackListSelection,
                           Resources::TextIdErrorProjectReadingDefaultProjectFailed})
        EXPECT_EQ(keys.count(id.toString().toStdString()), 1u) << id.toString();
}

TEST(KvTextTablesTest, EnglishTextsUseOnlyTheKnownVariables)
{
    const std::set<std::string> known = {
        "Activity", "AudioDeviceErrorText", "Command", "Computer", "Count", "Diskspace", "ExcessPercentage", "ExportPath", "File", "Filename",
        "Folder", "Fullpathname", "IssueCount", "Label", "Lathe", "Limit", "MinValue", "Other", "PeakValue", "Percent",
        "Place", "Preset", "PresetName", "Range", "Real", "Reason", "Remedy", "Replacement", "Setting", "Side", "Size", "Stated", "Time", "Track",
        "Value", "directory", "file_sample_rate", "filename",
        "project_sample_rate", "sample_rate", "version_expected", "version_got"};
    std::set<std::string> used;
    static const std::regex variable(R"re(\$\{([^}]*)\})re");
    for (const auto& entry : readTable(BinaryData::en_strings, BinaryData::en_stringsSize))
    {
        EXPECT_EQ(juce::String::fromUTF8(entry.value.c_str()).toStdString(), entry.value) << "not UTF-8: " << entry.key;
        for (std::sregex_iterator it(entry.value.begin(), entry.value.end(), variable), end; it != end; ++it)
            used.insert((*it)[1]);
    }
    EXPECT_EQ(used, known);
}

TEST(KvTextTablesTest, FrameworkReadsEveryEntry)
{
    const juce::LocalisedStrings english(juce::String::fromUTF8(BinaryData::en_strings, BinaryData::en_stringsSize),
                                         false);
    EXPECT_EQ(english.getMappings().size(), 616);
    EXPECT_EQ(english.translate("TextIdErrorFileNotFound"), "File not found: ${filename}");
    EXPECT_EQ(english.translate("textiderrorfilenotfound", "missing"), "missing");
    EXPECT_EQ(english.translate("TextIdDialogAlertUseMarkersMessage").substring(0, 13), "\"${Filename}\"");
    EXPECT_EQ(english.translate("TextIdErrorGenericInternalError").substring(0, 35),
              "An internal error has occurred. \n\nA");
}
} // namespace KV::Test

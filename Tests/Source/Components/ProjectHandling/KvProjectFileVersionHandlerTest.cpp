/*
 * Checks how a project file's version is read from its JSON and how the version table answers. The
 * fixture writes a text to a scratch file, the handler reads it back, and captureError turns a
 * raised error into a code and a value, with code -1 when nothing was raised. Three outcomes are
 * kept apart: a version, Undefined without an error for a path that is no file, and an error for
 * content that cannot be parsed or names no supported version. The table tests at the end need
 * neither a file nor the fixture.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace
{
using KV::ProjectHandling::KvProjectFileVersionHandler;
using Version = KvProjectFileVersionHandler::Version;

using KV::Test::ParsingFailed;
using KV::Test::VersionNotSupported;

class KvProjectFileVersionHandlerTest : public ::testing::Test
{
protected:
    // Reuses one file name, so each call replaces the text of the call before. A juce::File kept
    // from an earlier call then refers to the new text.
    juce::File write(const juce::String& text) const
    {
        const juce::File file = m_scratch.file("project.json");
        EXPECT_TRUE(file.replaceWithText(text));
        return file;
    }

    KV::Test::KvMessagingTestEnvironment m_environment;
    KV::Test::KvScopedTranslationService m_texts;
    KV::Test::KvScratchFolder m_scratch;
};

// One file text with its expected outcome. Either expected_version or error_value is checked,
// depending on whether error_code is -1; the other field is ignored.
struct DetectionCase
{
    const char* name;
    const char* text;
    int expected_version; // when no error is expected
    int error_code;       // -1: none
    const char* error_value; // nullptr: the file's full path
};

// The version rules of the project file format, case by case.
const DetectionCase detection_cases[] = {
    {"first release text", R"({"ProjectVersion": "1.0.0"})", 101, -1, ""},
    {"first format text", R"({"ProjectVersion": "1.0.1"})", 101, -1, ""},
    {"second format text", R"({"ProjectVersion": "1.1.0"})", 110, -1, ""},
    {"second format number", R"({"ProjectVersion": 110})", 110, -1, ""},
    {"second format number as text", R"({"ProjectVersion": "110"})", 110, -1, ""},
    {"current format number", R"({"ProjectVersion": 200})", 200, -1, ""},
    {"current format number as text", R"({"ProjectVersion": "200"})", 200, -1, ""},
    {"first format number is no version", R"({"ProjectVersion": 101})", 0, VersionNotSupported, "101"},
    {"first format number text is no version", R"({"ProjectVersion": "101"})", 0, VersionNotSupported, "101"},
    {"short text", R"({"ProjectVersion": "1.1"})", 0, VersionNotSupported, "1.1"},
    {"leading number matches no row", R"({"ProjectVersion": "2.0"})", 0, VersionNotSupported, "2.0"},
    {"text comparison is case-sensitive and exact", R"({"ProjectVersion": "1.0.1 "})", 0, VersionNotSupported,
     "1.0.1 "},
    {"cereal class version 200", R"({"settings": {"cereal_class_version": 200, "x": 1}})", 200, -1, ""},
    {"cereal class version 300 passes unchecked", R"({"data": {"cereal_class_version": 300}})", 300, -1, ""},
    {"cereal class version 150", R"({"data": {"cereal_class_version": 150}})", 150, -1, ""},
    {"ProjectVersion wins over the class version",
     R"({"settings": {"cereal_class_version": 200}, "ProjectVersion": "1.1.0"})", 110, -1, ""},
    {"only the first member counts", R"({"a": {"x": 1}, "b": {"cereal_class_version": 200}})", 0,
     VersionNotSupported, "0"},
    {"array root", R"([{"cereal_class_version": 200}])", 0, VersionNotSupported, "0"},
    {"empty root object", R"({})", 0, VersionNotSupported, "0"},
    {"first member without class version", R"({"metadata": {"title": "x"}})", 0, VersionNotSupported, "0"},
    {"not JSON", R"({"ProjectVersion": )", 0, ParsingFailed, nullptr},
    {"empty file", "", 0, ParsingFailed, nullptr},
    {"JSON null", "null", 0, ParsingFailed, nullptr},
    // A whole number beyond 64 bits overflowed the parser's integer: no JSON.
    {"largest 64-bit whole number", R"({"ProjectVersion": "1.1.0", "x": 9223372036854775807})", 110, -1, ""},
    {"whole number beyond 64 bits", R"({"ProjectVersion": "1.1.0", "x": 9223372036854775808})", 0, ParsingFailed,
     nullptr},
    {"negative whole number beyond 64 bits", R"({"x": -66666666666666666666, "ProjectVersion": 110})", 0,
     ParsingFailed, nullptr},
    {"whole part beyond 64 bits before a fraction", R"({"ProjectVersion": 110, "x": 12345678901234567890.5})", 0,
     ParsingFailed, nullptr},
    {"long digit runs in texts and fractions are read",
     R"({"ProjectVersion": "1.1.0", "t": "12345678901234567890123", "u": '99999999999999999999\'9',)"
     R"( "f": 0.12345678901234567890123})",
     110, -1, ""},
};

TEST_F(KvProjectFileVersionHandlerTest, DetectsTheVersionOfAFile)
{
    for (const auto& test_case : detection_cases)
    {
        SCOPED_TRACE(test_case.name);
        const juce::File file = write(test_case.text);
        // Stays empty if the call throws, which tells a raised error apart from a returned
        // Version::Undefined.
        std::optional<Version> version;
        const auto raised = KV::Test::captureError([&] { version = KvProjectFileVersionHandler::getProjectFileVersion(file); });
        EXPECT_EQ(raised.code, test_case.error_code);
        if (test_case.error_code == -1)
        {
            ASSERT_TRUE(version.has_value());
            // Compared as a number because a class version is passed through as it stands: 300
            // comes back as 300 although the table has no row for it.
            EXPECT_EQ(static_cast<int>(*version), test_case.expected_version);
        }
        else
        {
            EXPECT_FALSE(version.has_value());
            // The full path is known only at run time, so the table marks it with nullptr, which
            // must not reach the std::string constructor.
            const std::string expected_value = test_case.error_value != nullptr
                                                   ? std::string(test_case.error_value)
                                                   : file.getFullPathName().toStdString();
            // The filename field carries whatever value the error was raised with: the path for a
            // parsing error, but the rejected version for an unsupported one, such as "1.1", or
            // "0" when the file yields no version at all.
            EXPECT_EQ(raised.filename, expected_value);
        }
    }
}

// JUCE's parser descends one call per level and reads a number beyond the
// range of a double as infinity: such files are no JSON to the reader.
TEST_F(KvProjectFileVersionHandlerTest, DeepNestingInfinityAndOversizedFilesAreNoJson)
{
    // Serves twice: as real nesting that must be refused, and below as string content that must be
    // accepted.
    const std::string brackets(70, '[');
    // Each text names the valid version 110, so the refusal has to come from the rest of the text.
    // The 70-level and the oversized text are well-formed JSON: the first closes all its brackets,
    // and the second only adds 16 << 20 = 16777216 spaces after the root object.
    const std::pair<const char*, std::string> refused[] = {
        {"nested a million levels deep", "{\"ProjectVersion\": 110, \"x\": " + std::string(1000000, '[')},
        {"nested 70 levels", "{\"ProjectVersion\": 110, \"x\": " + brackets + std::string(70, ']') + "}"},
        {"beyond the largest double", R"({"ProjectVersion": 110, "x": 1e400})"},
        {"negative beyond the largest double", R"({"ProjectVersion": 110, "x": [-2.5e999]})"},
        {"larger than a document", R"({"ProjectVersion": 110})" + std::string(16 << 20, ' ')},
    };
    for (const auto& [what, text] : refused)
    {
        SCOPED_TRACE(what);
        const juce::File file = m_scratch.file("project.json");
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
        // Parsing alone reports failure by a void value and does not throw; the error is raised
        // only by the version query that follows.
        EXPECT_TRUE(KvProjectFileVersionHandler::parseProjectJson(file).isVoid());
        const auto raised = KV::Test::captureError([&] { KvProjectFileVersionHandler::getProjectFileVersion(file); });
        EXPECT_EQ(raised.code, ParsingFailed);
    }
    // Brackets inside either kind of string do not count.
    const juce::File file = write("{\"ProjectVersion\": 110, \"t\": \"" + brackets + "\", \"u\": '" + brackets +
                                  "\\'" + brackets + "', \"x\": 1.5e300}");
    // All 3 * 70 = 210 brackets lie inside strings. The escaped quote between the last two runs
    // must not end the single-quoted string, or the final 70 would count as nesting. 1.5e300 is
    // large but still fits a double.
    EXPECT_EQ(KvProjectFileVersionHandler::getProjectFileVersion(file), Version::V1_1_0);
}

// The scratch folder covers a path that exists but is not a file; it has to be treated like a
// missing one.
TEST_F(KvProjectFileVersionHandlerTest, MissingFileOrFolderIsUndefinedWithoutError)
{
    for (const juce::File& file : {m_scratch.file("missing.json"), m_scratch.folder()})
    {
        std::optional<Version> version;
        const auto raised = KV::Test::captureError([&] { version = KvProjectFileVersionHandler::getProjectFileVersion(file); });
        EXPECT_EQ(raised.code, -1);
        // A value must be present: Undefined has to be returned here, not left over from a call
        // that threw.
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(*version, Version::Undefined);
    }
}

// Catches KvError directly, because the public text is read from the record the exception carries.
TEST_F(KvProjectFileVersionHandlerTest, ErrorTextsOfTheTwoRecords)
{
    const juce::File broken = write("not json");
    try
    {
        KvProjectFileVersionHandler::getProjectFileVersion(broken);
        // Reached only if nothing was thrown; FAIL() returns from the test and does not throw, so
        // the catch block cannot swallow it.
        FAIL() << "no error raised";
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        ASSERT_NE(error.getErrorData(), nullptr);
        EXPECT_EQ(error.getErrorData()->getPublicText(),
                  "Parsing of project file failed. Not a valid JSON file: " + broken.getFullPathName().toStdString());
        // Takes the record off the error handler again, so that it does not stay behind after the
        // check.
        KV::ErrorHandling::KvErrorHandler::clearError(error.getErrorData());
    }

    // Overwrites the file behind `broken`. The text is valid JSON this time, so parsing succeeds
    // and the version lookup is what fails.
    const juce::File unknown = write(R"({"ProjectVersion": "9.9.9"})");
    try
    {
        KvProjectFileVersionHandler::getProjectFileVersion(unknown);
        FAIL() << "no error raised";
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        ASSERT_NE(error.getErrorData(), nullptr);
        // This text ends in a space and does not contain the rejected "9.9.9", unlike the parsing
        // text, which ends with the path.
        EXPECT_EQ(error.getErrorData()->getPublicText(), "File version not supported ");
        KV::ErrorHandling::KvErrorHandler::clearError(error.getErrorData());
    }
}

TEST(KvProjectFileVersionTable, RowsAndClassification)
{
    struct Row
    {
        Version version;
        int number;
        const char* text;
    };
    // isVersion works on table numbers, so 101 is accepted here although a file whose
    // ProjectVersion is 101 is refused. V200 has a text without dots.
    for (const Row& row : {Row{Version::V1_0_1, 101, "1.0.1"}, Row{Version::V1_1_0, 110, "1.1.0"},
                           Row{Version::V200, 200, "200"}})
    {
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(KvProjectFileVersionHandler::isVersion(row.number));
        EXPECT_EQ(KvProjectFileVersionHandler::getVersionNumber(row.version), row.number);
        EXPECT_EQ(KvProjectFileVersionHandler::getVersionString(row.version), row.text);
    }
    // Values next to the rows, such as 199 and 201 around 200, must not be rounded to a row.
    for (const int number : {0, 100, 111, 199, 201})
        EXPECT_FALSE(KvProjectFileVersionHandler::isVersion(number)) << number;

    // Neither value has a row, so both lookups throw. As a file's class version can yield 300, a
    // caller has to expect this for a version that was read without an error.
    for (const Version outside : {Version::Undefined, static_cast<Version>(300)})
    {
        EXPECT_THROW(KvProjectFileVersionHandler::getVersionNumber(outside), std::out_of_range);
        EXPECT_THROW(KvProjectFileVersionHandler::getVersionString(outside), std::out_of_range);
    }

    // Undefined counts as legacy while the unknown 300 does not, so the legacy answer says nothing
    // about whether a version has a row.
    EXPECT_TRUE(KvProjectFileVersionHandler::isLegacyVersion(Version::Undefined));
    EXPECT_TRUE(KvProjectFileVersionHandler::isLegacyVersion(Version::V1_0_1));
    EXPECT_TRUE(KvProjectFileVersionHandler::isLegacyVersion(Version::V1_1_0));
    EXPECT_FALSE(KvProjectFileVersionHandler::isLegacyVersion(Version::V200));
    EXPECT_FALSE(KvProjectFileVersionHandler::isLegacyVersion(static_cast<Version>(300)));
    EXPECT_TRUE(KvProjectFileVersionHandler::isCurrentFormatVersion(Version::V200));
    EXPECT_FALSE(KvProjectFileVersionHandler::isCurrentFormatVersion(Version::V1_1_0));
    EXPECT_EQ(KvProjectFileVersionHandler::getCurrentVersion(), Version::V200);
}

TEST(KvProjectFileVersionTable, ConsistencyCheckPassesForThisBuild)
{
    // Has to exist before the check runs, to record the expressions that fail; an empty list means
    // that none did.
    KV::Test::KvFailedCheckRecorder recorder;
    KvProjectFileVersionHandler::checkVersionConsistency();
    EXPECT_TRUE(recorder.expressions().empty());
}
} // namespace

/*
 * Drives the application and project settings records through KvProjectDataSerializer and compares
 * whole file texts with golden texts. A SettingsDocument bundles a file name, its golden text and
 * closures for saving, loading and reading out a record, so several tests run the same steps on
 * both files. Saving uses a fresh local record, while loading and reading out share the record
 * held by the test fixture, whose saved text stands for its state. A refused load must raise the
 * parsing error, name the file and leave that text unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Source/Components/Presets/KvProjectSettingsDocumentFixture.h"
#include "Source/Components/ProjectData/Serialization/KvApplicationSettingsDocumentFixture.h"
#include "Source/Components/ProjectData/Serialization/KvDocumentTestEnvironment.h"
#include "Source/Components/ProjectData/Serialization/KvDocumentText.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"

namespace
{
using KV::Data::KvApplicationSettings;
using KV::Data::KvProjectDataSerializer;
using KV::Data::KvProjectSettings;
using KV::Test::application_settings_document;
using KV::Test::DocumentClassVersion;
using KV::Test::ProjectParsingFailed;


// One of the two settings documents, driven through the serializer.
struct SettingsDocument
{
    // File name below the scratch folder. Comparing it with "settings.json" also tells the project
    // document from the application one.
    const char* name;
    // Exact bytes expected when a filled record is saved. Tests also edit copies of it to produce
    // malformed or unusual input.
    std::string golden;
    // Saves a record filled by the fixture (filled = true) or a default one.
    std::function<void(const std::string& path, bool filled)> save;
    // Loads the file into `record_text`'s record and answers its saved text
    // afterwards, also when the load threw (then rethrown after capture).
    std::function<void(const std::string& path)> load;
    // The answered text makes a whole record comparable without naming its members, so a forgotten
    // or half-applied member shows up as a text difference.
    std::function<std::string()> recordText;
};

// Holds one record of each kind per test. The load and recordText closures capture this and use
// these records at the time of the call, so a SettingsDocument must not be called after TearDown.
// State carries over between loop passes inside a test, which is why the tests of refused loads
// take the record's text beforehand instead of assuming defaults.
class KvProjectDataSerializerSettingsTest : public KV::Test::KvDocumentTest
{
protected:
    void SetUp() override
    {
        // The base environment is set up before the records are made and torn down after they are
        // gone, so the records live entirely within it.
        KvDocumentTest::SetUp();
        m_application = std::make_unique<KvApplicationSettings>();
        m_project = std::make_unique<KvProjectSettings>();
    }
    void TearDown() override
    {
        m_application.reset();
        m_project.reset();
        KvDocumentTest::TearDown();
    }

    // Runs the given save against "record.json", a name neither document uses, so reading out a
    // record does not overwrite the file under test.
    std::string textOf(const std::function<void(KvProjectDataSerializer&)>& save_operation)
    {
        const std::string scratch = path("record.json");
        KvProjectDataSerializer serializer(scratch, DocumentClassVersion);
        save_operation(serializer);
        // Read while the serializer still exists, so the save call itself must have completed the
        // file; nothing may be left for the destructor to write.
        return readText(scratch);
    }

    SettingsDocument applicationDocument()
    {
        return {"app_settings.json", application_settings_document,
                [](const std::string& file, bool filled)
                {
                    // A local record keeps saving independent of m_application, which therefore
                    // still has its defaults when a test saves first and then loads.
                    KvApplicationSettings settings;
                    if (filled)
                        KV::Test::fillApplicationSettings(settings);
                    KvProjectDataSerializer(file, DocumentClassVersion).saveApplicationSettings(settings);
                },
                [this](const std::string& file)
                { KvProjectDataSerializer(file, DocumentClassVersion).loadApplicationSettings(*m_application); },
                [this]
                { return textOf([this](KvProjectDataSerializer& s) { s.saveApplicationSettings(*m_application); }); }};
    }

    // Same shape as applicationDocument, with m_project as the shared record. The root member name
    // passed here is the one the nesting test builds its text around.
    SettingsDocument projectDocument()
    {
        return {"settings.json", KV::Test::projectSettingsDocument("project_settings"),
                [](const std::string& file, bool filled)
                {
                    KvProjectSettings settings;
                    if (filled)
                        KV::Test::fillProjectSettings(settings);
                    KvProjectDataSerializer(file, DocumentClassVersion).saveProjectSettings(settings);
                },
                [this](const std::string& file)
                { KvProjectDataSerializer(file, DocumentClassVersion).loadProjectSettings(*m_project); },
                [this] { return textOf([this](KvProjectDataSerializer& s) { s.saveProjectSettings(*m_project); }); }};
    }

    std::vector<SettingsDocument> documents() { return {applicationDocument(), projectDocument()}; }

    std::unique_ptr<KvApplicationSettings> m_application;
    std::unique_ptr<KvProjectSettings> m_project;
};

// A default record would not save as the golden text, since the golden DisplayUnits is "Imperial"
// and the record's default is not. Matching bytes after the load therefore show that the values
// really came from the file.
TEST_F(KvProjectDataSerializerSettingsTest, DocumentsAreWrittenByteForByteAndReadBack)
{
    for (const auto& document : documents())
    {
        SCOPED_TRACE(document.name);
        const std::string file = path(document.name);
        document.save(file, true);
        EXPECT_EQ(readText(file), document.golden);

        // Reading the document into the default record and writing it again
        // gives the same bytes.
        document.load(file);
        EXPECT_EQ(document.recordText(), document.golden);
    }
}

TEST_F(KvProjectDataSerializerSettingsTest, LoadingReportsEnumerationsAndThePresetIdButNotNumbers)
{
    const std::string file = path("app_settings.json");
    writeText(file, application_settings_document);
    // Created after the file is written and just before the load, so what it receives comes from
    // the load.
    KV::Test::KvRecordingClient client;

    KvProjectDataSerializer(file, DocumentClassVersion).loadApplicationSettings(*m_application);

    int preset_id_reports = 0;
    int display_units_reports = 0;
    for (const auto& notification : client.received())
    {
        const auto item = KV::Data::KvNotificationData::castTo<KV::Data::KvNotificationData_Item>(notification);
        // Must be an ASSERT: it leaves the test when the cast fails, before item is dereferenced
        // below.
        ASSERT_TRUE(item);
        EXPECT_NE(item->getItemId(), KV::Data::ItemId::WindowSizeWidth);
        // StudioInfo holds text, so the silence expected here covers a plain string as well as the
        // number above.
        EXPECT_NE(item->getItemId(), KV::Data::ItemId::StudioInfo);
        if (item->getItemId() == KV::Data::ItemId::ProjectPresetId)
        {
            ++preset_id_reports;
            EXPECT_EQ(item->getSource(), Orlisk::Typewrapper::ChangeSource::Setter);
        }
        if (item->getItemId() == KV::Data::ItemId::DisplayUnits)
            ++display_units_reports;
    }
    // Counted outside the loop, so an empty list of notifications fails too, and a duplicate
    // report gives 2 instead of 1.
    EXPECT_EQ(preset_id_reports, 1);
    EXPECT_EQ(display_units_reports, 1);
}

// One edit of a golden text and the outcome expected from loading it. Rows that are refused stop
// at error, and accepted rows whose record saves as the unchanged golden text may stop there as
// well, because the last two members default to empty.
struct MalformedCase
{
    const char* document;
    const char* description;
    std::string from;
    // Also searched for in the edited text to find the line number that replaces "@" in the
    // expected error.
    std::string to;
    // The reason of the parsing error naming the file. Empty: the document
    // loads, and the record then saves as the golden text with `after_from`
    // replaced by `after_to`.
    std::string error;
    std::string after_from = {};
    std::string after_to = {};
};

// The refusals' reasons, written out here; "@" stands for the line of the
// replaced text.
const std::string WrongType = "A member holds a value of the wrong type, or a number beyond what the member holds.";
// Holds the "@" that the test replaces with a number; WrongType has none and is compared as it
// stands.
const std::string NotFinite = "A number is not finite or beyond the range of a double (line @).";

// The rows mark where tolerance ends. 1280.0 is refused for an integer, yet 174 is accepted for a
// real and saved as 174.0. An unknown enumerator name loads and saves as "Metric", while the
// unknown numbers 7 and -1 are refused. Extra members and class version 999 load, but saving
// restores the golden text. Near the top of the double range the midpoint is about
// 1.7976931348623158079e308: the row ending in 807e308 lies below it and rounds to the largest
// double, the one ending in 808e308 lies above it and would become infinity.
const std::vector<MalformedCase> malformed_cases = {
    {"app_settings.json", "missing member", "            \"StudioInfo\": \"Studio \\\"North\\\" \xc3\x98rsted\",\n", "",
     "JSON Parsing failed - provided NVP (StudioInfo) not found"},
    {"app_settings.json", "first object without class version",
     "\"cereal_class_version\": 200,\n            \"DisplayUnits\"", "\"DisplayUnits\"",
     "JSON Parsing failed - provided NVP (cereal_class_version) not found"},
    {"app_settings.json", "text for an integer", "\"WindowSizeWidth\": 1280", "\"WindowSizeWidth\": \"1280\"",
     WrongType},
    {"app_settings.json", "real for an integer", "\"WindowSizeWidth\": 1280", "\"WindowSizeWidth\": 1280.0",
     WrongType},
    {"app_settings.json", "number for a flag", "\"ScopeViewShowDetails\": true", "\"ScopeViewShowDetails\": 1",
     WrongType},
    {"app_settings.json", "number for a name", "\"DisplayUnits\": \"Imperial\"", "\"DisplayUnits\": 1",
     WrongType},
    {"app_settings.json", "failure after the list was read", "\"recent_projects\": [", "\"recent_projects\": [ 7,",
     WrongType},
    {"app_settings.json", "root member missing", "\"application_settings\"", "\"settings\"",
     "JSON Parsing failed - provided NVP (application_settings) not found"},
    {"app_settings.json", "unknown name", "\"DisplayUnits\": \"Imperial\"", "\"DisplayUnits\": \"imperial\"", "",
     "\"DisplayUnits\": \"Imperial\"", "\"DisplayUnits\": \"Metric\""},
    {"app_settings.json", "reordered members", "\"WindowSizeWidth\": 1280,\n            \"WindowSizeHeight\": 800",
     "\"WindowSizeHeight\": 800,\n            \"WindowSizeWidth\": 1280", ""},
    {"app_settings.json", "extra members", "\"ScopeViewShowDetails\"",
     "\"Later\": {\"x\": [1]}, \"ScopeViewShowDetails\"", ""},
    {"app_settings.json", "other class version", "\"cereal_class_version\": 200", "\"cereal_class_version\": 999", ""},
    {"settings.json", "missing member", ",\n                \"PeakVelocity\": 0.35", "",
     "JSON Parsing failed - provided NVP (PeakVelocity) not found"},
    {"settings.json", "number for a flag", "\"AutomationEnabled\": false", "\"AutomationEnabled\": 1",
     WrongType},
    {"settings.json", "text for a number", "\"MinLand\": 0.005", "\"MinLand\": \"0.005\"",
     WrongType},
    {"settings.json", "object without class version", "\"cereal_class_version\": 200,\n            \"PreviewStylus\"",
     "\"PreviewStylus\"", "JSON Parsing failed - provided NVP (cereal_class_version) not found"},
    {"settings.json", "integer for a number", "\"LeadInStartDiameter\": 174.5", "\"LeadInStartDiameter\": 174", "",
     "\"LeadInStartDiameter\": 174.5", "\"LeadInStartDiameter\": 174.0"},
    {"settings.json", "extra members", "\"LatheModel\"", "\"MinimumWidth\": 9.0, \"LatheModel\"", ""},
    {"settings.json", "not a number", "\"MinLand\": 0.005", "\"MinLand\": NaN",
     NotFinite},
    {"settings.json", "infinity", "\"PeakVelocity\": 0.35", "\"PeakVelocity\": -Infinity",
     NotFinite},
    // At the top of the range of a double: what rounds to infinity is
    // refused, the largest double and what rounds to it read exactly.
    {"settings.json", "just above the largest double", "\"PeakVelocity\": 0.35", "\"PeakVelocity\": 1.8e308",
     NotFinite},
    {"settings.json", "halfway above the largest double", "\"PeakVelocity\": 0.35",
     "\"PeakVelocity\": 1.797693134862315808e308", NotFinite},
    {"settings.json", "negative, halfway above the largest double", "\"PeakVelocity\": 0.35",
     "\"PeakVelocity\": -1.797693134862315808e308", NotFinite},
    {"settings.json", "the largest double", "\"PeakVelocity\": 0.35", "\"PeakVelocity\": 1.7976931348623157e308", "",
     "\"PeakVelocity\": 0.35", "\"PeakVelocity\": 1.7976931348623157e308"},
    {"settings.json", "rounds to the largest double", "\"PeakVelocity\": 0.35",
     "\"PeakVelocity\": -1.797693134862315807e308", "", "\"PeakVelocity\": 0.35",
     "\"PeakVelocity\": -1.7976931348623157e308"},
    {"settings.json", "below the largest double", "\"PeakVelocity\": 0.35", "\"PeakVelocity\": 1.7976931348623155e308",
     "", "\"PeakVelocity\": 0.35", "\"PeakVelocity\": 1.7976931348623155e308"},
    {"app_settings.json", "number of no enumerator", "\"DisplayUnitsExportLatheMaster\": 1",
     "\"DisplayUnitsExportLatheMaster\": 7", "JSON member DisplayUnitsExportLatheMaster: 7 is no value of KvDisplayUnits"},
    {"app_settings.json", "negative number of no enumerator", "\"DisplayUnitsExportLatheMaster\": 1",
     "\"DisplayUnitsExportLatheMaster\": -1",
     "JSON member DisplayUnitsExportLatheMaster: -1 is no value of KvDisplayUnits"},
    {"app_settings.json", "number of an enumerator", "\"DisplayUnitsExportLatheMaster\": 1",
     "\"DisplayUnitsExportLatheMaster\": 0", "", "\"DisplayUnitsExportLatheMaster\": 1",
     "\"DisplayUnitsExportLatheMaster\": 0"},
};

TEST_F(KvProjectDataSerializerSettingsTest, MalformedDocumentsAreRefusedWithNothingChanged)
{
    for (const auto& row : malformed_cases)
    {
        SCOPED_TRACE(std::string(row.document) + ": " + row.description);
        // Any name other than "settings.json" selects the application document, so a row for a
        // further file would need its own branch here.
        const auto document = std::string(row.document) == "settings.json" ? projectDocument() : applicationDocument();
        const std::string file = path(row.document);
        const std::string text = replaced(document.golden, row.from, row.to);
        writeText(file, text);
        // Taken for each row because accepted rows change the shared record, and before the client
        // exists so that this save cannot add to its count.
        const std::string before = document.recordText();
        KV::Test::KvRecordingClient client;

        const auto outcome = KV::Test::runLoad([&] { document.load(file); });
        // An exception of the archive is recorded apart from the raised error, so a leaked one
        // fails here even in rows that expect a refusal.
        EXPECT_EQ(outcome.archive_error, "") << "no exception of the archive leaves the load";
        std::string error = row.error;
        if (const auto at = error.find('@'); at != std::string::npos)
            error.replace(at, 1, std::to_string(KV::Test::lineOf(text, row.to)));
        // The code is -1 when nothing was raised, which is what rows with an empty error expect.
        EXPECT_EQ(outcome.raised.code, error.empty() ? -1 : ProjectParsingFailed);
        EXPECT_EQ(outcome.raised.additional_text, error);
        // A refusal must be all or nothing: the record's text is the same as before and no
        // notification was sent, even where members ahead of the bad one were readable. The client
        // is still listening while recordText saves, so that save must stay silent too.
        if (!row.error.empty())
        {
            EXPECT_EQ(outcome.raised.filename, file);
            EXPECT_EQ(document.recordText(), before);
            EXPECT_EQ(client.count(), 0u);
        }
        else if (!row.after_from.empty())
            EXPECT_EQ(document.recordText(), replaced(document.golden, row.after_from, row.after_to));
        else
            EXPECT_EQ(document.recordText(), document.golden);
    }
}

TEST_F(KvProjectDataSerializerSettingsTest, FilesThatAreNoJsonObjectAreRefused)
{
    // An empty file and a cut-off object are not valid JSON. The array and the string are valid,
    // but their root is not an object. The reason is only required to be non-empty, as its wording
    // is not pinned down here.
    for (const char* text : {"", "{", "[1, 2]", "\"text\""})
        for (const auto& document : documents())
        {
            SCOPED_TRACE(std::string(document.name) + " holding '" + text + "'");
            const std::string file = path(document.name);
            writeText(file, text);
            const std::string before = document.recordText();
            const auto outcome = KV::Test::runLoad([&] { document.load(file); });
            EXPECT_EQ(outcome.raised.code, ProjectParsingFailed) << outcome.archive_error;
            EXPECT_EQ(outcome.raised.filename, file);
            EXPECT_FALSE(outcome.raised.additional_text.empty());
            EXPECT_EQ(document.recordText(), before);
        }

    const std::string before = applicationDocument().recordText();
    // A file that does not exist is reported with the same code as an unreadable text. Each
    // applicationDocument() call builds a new bundle, but they share m_application, so the texts
    // before and after are comparable.
    const auto outcome = KV::Test::runLoad([&] { applicationDocument().load(path("missing.json")); });
    EXPECT_EQ(outcome.raised.code, ProjectParsingFailed) << outcome.archive_error;
    EXPECT_EQ(outcome.raised.filename, path("missing.json"));
    EXPECT_EQ(applicationDocument().recordText(), before);
}

// Texts no parser is given: nested deeper than any document (the parsers
// descend one call per level), a zero byte, more than a document can be.
TEST_F(KvProjectDataSerializerSettingsTest, HostileTextsAreRefusedBeforeParsing)
{
    for (const auto& document : documents())
    {
        const std::string root = std::string(document.name) == "settings.json" ? "project_settings" : "application_settings";
        // Counted from the root brace, the second case reaches 1 + 65 = 66 levels. The last two
        // are golden texts with something appended: the zero byte is kept because the string is
        // built with a length, and 16 << 20 gives 16777216 newlines, which JSON would accept as
        // whitespace, so size is the reason to refuse.
        const std::pair<const char*, std::string> cases[] = {
            {"nested a million levels deep", "{\"" + root + "\":" + std::string(1000000, '[')},
            {"nested in a member", replaced(document.golden, "{", "{\"Later\": " + std::string(65, '[') +
                                                                   std::string(65, ']') + ",")},
            {"zero byte", document.golden + std::string(1, '\0')},
            {"larger than a document", document.golden + std::string(16 << 20, '\n')},
        };
        for (const auto& [what, text] : cases)
        {
            SCOPED_TRACE(std::string(document.name) + ": " + what);
            const std::string file = path(document.name);
            writeText(file, text);
            const std::string before = document.recordText();
            const auto outcome = KV::Test::runLoad([&] { document.load(file); });
            EXPECT_EQ(outcome.raised.code, ProjectParsingFailed) << outcome.archive_error;
            EXPECT_EQ(outcome.raised.filename, file);
            EXPECT_EQ(document.recordText(), before);
        }
        // Nesting up to the limit, and brackets inside strings, are read.
        const std::string file = path(document.name);
        // From the root brace this reaches 1 + 1 + 60 = 62 levels. The four brackets in the string
        // would raise the count to 66 if they were taken for nesting.
        writeText(file, replaced(document.golden, "{", "{\"Later\": [\"[[[[\", " + std::string(60, '[') +
                                                         std::string(60, ']') + "],"));
        EXPECT_NO_THROW(document.load(file));
    }
}

TEST_F(KvProjectDataSerializerSettingsTest, WriteFailingHalfWayKeepsTheOldFileAndIsReported)
{
    for (const auto& document : documents())
    {
        SCOPED_TRACE(document.name);
        const std::string file = path(document.name);
        document.save(file, true);

        // The second save uses a default record, whose text differs from the golden one, so
        // finding the golden text afterwards proves the old file survived.
        KvSafeFileWriter::setWriteLimitForTesting(100);
        const auto raised = KV::Test::captureError([&] { document.save(file, false); });
        // The limit is static and outlives this test, so it is lifted before the expectations and
        // before the next document is saved.
        KvSafeFileWriter::setWriteLimitForTesting(-1);

        EXPECT_EQ(raised.code, KV::Test::FileWriteError);
        EXPECT_EQ(raised.filename, file);
        EXPECT_EQ(readText(file), document.golden);
    }
    // No temporary file may remain. Calling recordText in this test would add "record.json" to the
    // folder and break this list.
    EXPECT_EQ(m_scratch.entryNames(), juce::StringArray({"app_settings.json", "settings.json"}));
}

TEST_F(KvProjectDataSerializerSettingsTest, SavingCreatesAMissingFolder)
{
    // The folder "new" does not exist in the scratch folder yet, so the save has to create it
    // before writing.
    const std::string file = m_scratch.file("new/app_settings.json").getFullPathName().toStdString();
    applicationDocument().save(file, true);
    EXPECT_EQ(readText(file), application_settings_document);
}
} // namespace

namespace
{
// Every double is written with the digits needed to read it back exactly.
TEST_F(KvProjectDataSerializerSettingsTest, NumbersReadBackToTheSameDouble)
{
    const std::string file = path("settings.json");
    // The values stress the printed digits: 0.1 + 0.2 needs 17 of them (0.30000000000000004),
    // 5e-324 is the smallest positive double and 1.7976931348623157e308 the largest.
    for (const double value : {0.1 + 0.2, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -2.5e-8, 1e21, 123456789.125})
    {
        SCOPED_TRACE(value);
        KvProjectSettings written;
        KV::Test::setStored(written.m_layout_settings.m_lathe_settings.m_peak_velocity, value);
        KvProjectDataSerializer(file, DocumentClassVersion).saveProjectSettings(written);

        KvProjectDataSerializer(file, DocumentClassVersion).loadProjectSettings(*m_project);
        // Compared exactly, not within a tolerance, since one wrong last digit is the failure
        // looked for. m_project is reused, but the values all differ, so a load that changed
        // nothing would leave the previous value and fail.
        EXPECT_EQ(m_project->m_layout_settings.m_lathe_settings.m_peak_velocity.getValueRef().value(), value);
    }
}
} // namespace

/*
 * Checks how the application settings record is written to and read from JSON, and how it treats
 * values it does not accept. The default record is compared with a document written out by hand;
 * the other document tests start from the text a record writes, swap single entries and read the
 * result into a record. Reading works entry by entry into the existing record, so a value that is
 * refused leaves the default standing, and an error thrown midway leaves what was read before it.
 * The last tests watch what a read reports to listeners and what enters the hash.
 */
#include "Source/Components/ProjectData/ProjectSettings/KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Utilities/KvFile.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace KV::Data;
using KV::Test::fromJson;
using KV::Test::KvRecordingClient;
using KV::Test::replaced;
using KV::Test::toJson;
using KV::Util::KvFile;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

using KV::Test::silent;
using KV::Test::setter;

// The default application settings written out by hand; <...> stand for
// the values of this machine and this record.
const std::string default_application_settings_json = R"({
    "application_settings": {
        "cereal_class_version": 200,
        "general": {
            "cereal_class_version": 200,
            "DisplayUnits": "Metric",
            "StudioInfo": "",
            "ProjectPresetId": "<preset id>",
            "ScopeViewShowDetails": false,
            "ScopeViewShowLegend": false,
            "ScopeViewShowRuler": true,
            "ScopeViewRulerZoomFactor": 200,
            "WindowSizeWidth": 0,
            "WindowSizeHeight": 0,
            "WindowPositionX": 0,
            "WindowPositionY": 0
        },
        "project_data": {
            "cereal_class_version": 200,
            "DefaultTempDataDirectory": "<temp>",
            "DefaultProjectDataDirectory": "<home>",
            "DefaultAudioDataDirectory": "<home>"
        },
        "project_export": {
            "cereal_class_version": 200,
            "preview": {
                "cereal_class_version": 200,
                "ExportAudioFormat": "WAV24",
                "ExportMergeTracks": true,
                "ExportNormalizeAudio": false,
                "ExportIncludeIssues": false,
                "ExportPath": "<desktop>"
            },
            "lathe_master": {
                "cereal_class_version": 200,
                "ExportAudioFormat": "WAV24",
                "ExportMergeTracks": true,
                "ExportNormalizeAudio": false,
                "ExportIncludeIssues": false,
                "DisplayUnitsExportLatheMaster": 0,
                "ExportIncludeTrackList": true,
                "ExportPath": "<desktop>"
            },
            "issues": {
                "cereal_class_version": 200,
                "ExportIssueFormat": "Html",
                "DisplayUnitsExportIssues": "Metric",
                "IssueSorting": "Timestamp",
                "IssueLevelFilter": "WarningsAndErrors",
                "ExportIssueWidth": true,
                "ExportIssueDepth": true,
                "ExportIssueLand": true,
                "ExportIssueVelocity": true,
                "ExportPath": "<desktop>"
            }
        },
        "recent_projects": []
    }
})";

std::string pathOf(KvFile::ApplicationPathType type)
{
    return KvFile::getApplicationPath(type).getFullPathName().toStdString();
}

// The golden document with this machine's folders and the record's preset id.
std::string expectedDefaultDocument(const KvApplicationSettings& settings)
{
    std::string text = default_application_settings_json;
    // Taken from the record itself, so the comparison does not depend on which id this record
    // holds.
    text = replaced(text, "<preset id>", settings.m_general_settings.m_project_preset_id.get().toStdString());
    text = replaced(text, "<temp>", pathOf(KvFile::ApplicationPathType::TempData));
    // One call for each place the marker occurs: <home> stands twice in the document and <desktop>
    // three times. A further folder entry in the document needs its loop count raised, or a marker
    // is left in the text.
    for (int i = 0; i < 2; ++i)
        text = replaced(text, "<home>", pathOf(KvFile::ApplicationPathType::UserHome));
    for (int i = 0; i < 3; ++i)
        text = replaced(text, "<desktop>", pathOf(KvFile::ApplicationPathType::UserDesktop));
    return text;
}

class KvApplicationSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvApplicationSettingsTest, DefaultRecordIsWrittenAsTheGoldenDocument)
{
    const KvApplicationSettings settings;
    EXPECT_TRUE(settings.isDisplayUnitsMetric());
    // Compares the whole text, so order, spelling and layout of the entries are fixed along with
    // the values.
    EXPECT_EQ(toJson("application_settings", settings), expectedDefaultDocument(settings));
}

TEST_F(KvApplicationSettingsTest, RoundTripRestoresEveryValueAndTheRecentProjects)
{
    // The values set here differ from the defaults, since one equal to its default would pass even
    // if it were never read.
    KvApplicationSettings written;
    auto& general = written.m_general_settings;
    general.m_display_units.set(KvDisplayUnits::Imperial, silent, setter);
    // The quotes have to be escaped in the JSON text, and the two bytes after them form one UTF-8
    // character that must come back unchanged.
    general.m_studio_info.set("Cut \"A\" \xc3\xa4", silent, setter);
    // A window position may be negative and has to keep its sign.
    general.m_window_position_x.set(-20, silent, setter);
    written.m_project_data_settings.m_default_audio_data_directory.set(juce::File("/tmp/audio files"), silent, setter);
    written.m_export_settings.m_export_lathe_master_settings.m_display_units_export_lathe_master.set(
        KvDisplayUnits::Imperial, silent, setter);
    written.m_export_settings.m_export_issue_settings.m_export_path.set(juce::File("/tmp/issues"), silent, setter);
    written.m_recent_projects = {"/tmp/one.groove", "/tmp/two.groove"};

    const std::string text = toJson("application_settings", written);
    // This setting is stored as a number, 0 for metric and 1 for imperial, unlike the other
    // display units, which are stored by name. The comma makes sure the number ends after the 1.
    EXPECT_NE(text.find("\"DisplayUnitsExportLatheMaster\": 1,"), std::string::npos);

    KvApplicationSettings read;
    fromJson("application_settings", text, read);
    // Writing the record again and comparing texts covers each stored value, including those not
    // named below.
    EXPECT_EQ(toJson("application_settings", read), text);
    EXPECT_EQ(read.getHash(), written.getHash());
    EXPECT_FALSE(read.isDisplayUnitsMetric());
    EXPECT_EQ(read.m_recent_projects, written.m_recent_projects);
    // Each export keeps its own folder.
    EXPECT_EQ(read.m_export_settings.m_export_issue_settings.m_export_path.get(), juce::File("/tmp/issues"));
    // The export blocks use the same entry name, ExportPath. Only the one for issues was changed,
    // so the preview must still have the desktop.
    EXPECT_EQ(read.m_export_settings.m_export_preview_settings.m_export_path.get(),
              KvFile::getApplicationPath(KvFile::ApplicationPathType::UserDesktop));
}

TEST_F(KvApplicationSettingsTest, LatheMasterDisplayUnitsAreReadAsNumberOrName)
{
    const KvApplicationSettings defaults;
    const std::string text = toJson("application_settings", defaults);
    // The writer produces only the number, but the reader must take the quoted name as well.
    for (const std::string stored : {"1", "\"Imperial\""})
    {
        KvApplicationSettings read;
        fromJson("application_settings",
                 replaced(text, "\"DisplayUnitsExportLatheMaster\": 0", "\"DisplayUnitsExportLatheMaster\": " + stored),
                 read);
        EXPECT_EQ(read.m_export_settings.m_export_lathe_master_settings.m_display_units_export_lathe_master.get(),
                  KvDisplayUnits::Imperial)
            << stored;
    }
}

TEST_F(KvApplicationSettingsTest, MissingRecentProjectsFailsAfterTheExportSettingsWereRead)
{
    const KvApplicationSettings defaults;
    std::string text = toJson("application_settings", defaults);
    // Csv is not the default, so finding it in the record later proves that the export settings
    // had been read.
    text = replaced(text, "\"ExportIssueFormat\": \"Html\"", "\"ExportIssueFormat\": \"Csv\"");
    // Renames the entry instead of removing it, so the document stays valid JSON and only the
    // lookup by name fails.
    text = replaced(text, "\"recent_projects\"", "\"recent\"");
    KvApplicationSettings read;
    try
    {
        fromJson("application_settings", text, read);
        // Reached only if the read did not throw.
        ADD_FAILURE() << "read without recent_projects";
    }
    catch (const cereal::Exception& error)
    {
        EXPECT_EQ(std::string(error.what()), "JSON Parsing failed - provided NVP (recent_projects) not found");
    }
    // The read is not undone on failure: the record keeps what came before the missing entry. A
    // caller that catches the exception holds a partly changed record.
    EXPECT_EQ(read.m_export_settings.m_export_issue_settings.m_export_issue_format.get(), KvExportIssueFormat::Csv);
}

TEST_F(KvApplicationSettingsTest, PoolValuesFromTheSetterAreCheckedFromTheFileStoredAsTheyAre)
{
    const KvApplicationSettings defaults;
    std::string text = toJson("application_settings", defaults);
    text = replaced(text, "\"ScopeViewRulerZoomFactor\": 200", "\"ScopeViewRulerZoomFactor\": 75");
    text = replaced(text, "\"DisplayUnits\": \"Metric\"", "\"DisplayUnits\": \"imperial\"");
    text = replaced(text, "\"ExportIssueFormat\": \"Html\"", "\"ExportIssueFormat\": \"CSV\"");

    KvApplicationSettings settings;
    // 75 is not among the permitted zoom values, so the setter returns false and leaves 200 in
    // place. The same 75 is stored when it comes from the document below.
    EXPECT_FALSE(settings.m_general_settings.m_scope_view_ruler_zoom_factor.set(75, silent, setter));
    EXPECT_EQ(settings.m_general_settings.m_scope_view_ruler_zoom_factor.get(), 200);
    fromJson("application_settings", text, settings);
    EXPECT_EQ(settings.m_general_settings.m_scope_view_ruler_zoom_factor.get(), 75);
    // Names are matched with their case. "imperial" and "CSV" are not known names, so the defaults
    // stay and the read goes on without an exception; "Csv" in the test before was accepted.
    EXPECT_TRUE(settings.isDisplayUnitsMetric());
    EXPECT_EQ(settings.m_export_settings.m_export_issue_settings.m_export_issue_format.get(),
              KvExportIssueFormat::Html);
}

// A zoom of 0 or below would divide the scope view by it: the document's value
// is ignored with a warning naming document and setting, the default stands.
TEST_F(KvApplicationSettingsTest, AZoomFactorNotAboveZeroFromTheFileIsIgnoredWithAWarning)
{
    const KvApplicationSettings defaults;
    const std::string text = toJson("application_settings", defaults);
    // 0 itself is the edge: it is refused like the negative values, while 75 in the test before
    // was stored.
    for (const char* zoom : {"0", "-1", "-200"})
    {
        SCOPED_TRACE(zoom);
        // A new capture and a new record for each value, so the count of 1 below belongs to this
        // value alone.
        KV::Test::KvLogCapture log;
        KvApplicationSettings settings;
        fromJson("application_settings",
                 replaced(text, "\"ScopeViewRulerZoomFactor\": 200", std::string("\"ScopeViewRulerZoomFactor\": ") + zoom),
                 settings);
        EXPECT_EQ(settings.m_general_settings.m_scope_view_ruler_zoom_factor.get(), 200);
        EXPECT_EQ(log.count(std::string("Application settings document: ScopeViewRulerZoomFactor ") + zoom
                            + " is not above 0, ignored; 200 is used."),
                  1);
    }
}

TEST_F(KvApplicationSettingsTest, ReadingGeneralReportsThePresetIdEvenWhenUnchanged)
{
    KvApplicationSettings settings;
    const std::string text = toJson("application_settings", settings);
    // Created after the text was written, so that it listens during the read.
    KvRecordingClient client;
    // The text comes from this same record, so no value changes; the preset id must be reported
    // all the same.
    fromJson("application_settings", text, settings);
    int preset_id_reports = 0;
    for (const auto& notification : client.received())
    {
        // Notifications of another kind give null here and are passed over.
        const auto item = std::dynamic_pointer_cast<KvNotificationData_Item>(notification);
        if (item && item->getItemId() == ItemId::ProjectPresetId)
        {
            ++preset_id_reports;
            // The source is Setter although the value came from a document, so a listener cannot
            // tell the two apart by it.
            EXPECT_EQ(item->getSource(), ChangeSource::Setter);
        }
    }
    // Exactly one: a second report would make listeners handle the same id twice.
    EXPECT_EQ(preset_id_reports, 1);
}

TEST_F(KvApplicationSettingsTest, WindowBoundsStayOutOfTheHashTheStudioTextEntersIt)
{
    KvGeneralSettings general;
    const std::size_t hash = general.getHash();
    // One size and one position stand for the window bounds. Code that compares hashes to notice
    // changed settings will not notice a window that was moved or resized.
    general.m_window_size_width.set(1200, silent, setter);
    general.m_window_position_y.set(40, silent, setter);
    EXPECT_EQ(general.getHash(), hash);
    general.m_studio_info.set("Studio", silent, setter);
    // Shows that the hash does react to this record, so the equality above is not due to a
    // constant value.
    EXPECT_NE(general.getHash(), hash);
}
} // namespace

/*
 * Checks the complete project settings: layout, analysis, preview and debug settings in one
 * record. A handwritten JSON document serves as the reference for writing and as the raw material
 * for the reading tests, which alter single passages of it and look at the error or at the values
 * that remain. Other tests follow an assignment through its notification and its messages, and
 * keep the debug settings out of document and hash. The last test starts this test program a
 * second time, to show that equal settings give equal hashes in another process.
 */
#include "Support/KvTestSupport.h"
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace KV::Data;
using KV::Messaging::KvMessageId;
using KV::Test::fromJson;
using KV::Test::KvRecordingClient;
using KV::Test::KvSettingsMessageRecorder;
using KV::Test::replaced;
using KV::Test::toJson;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;

// The default project settings as the settings document holds them, written
// out by hand: key order, and the class version on the first object of each class.
const std::string default_project_settings_json = R"({
    "project_settings": {
        "cereal_class_version": 200,
        "layout": {
            "cereal_class_version": 200,
            "lathe": {
                "cereal_class_version": 200,
                "LatheModel": "VMS80",
                "PitchComputer": "VMS80",
                "InputSensitivity": 0.0,
                "VelocityCalibration": "DIN",
                "PeakVelocity": 8.0
            },
            "pitch_control": {
                "cereal_class_version": 200,
                "AutomationEnabled": true,
                "MinLand": 0.01,
                "MinDepthReduction": 0.0,
                "VerticalOffset": 0.0,
                "LateralOffset": 0.0,
                "AutoEcho": true,
                "PitchControlAlgorithm": "Fast",
                "PitchControlMode": "Eco"
            },
            "record": {
                "cereal_class_version": 200,
                "RecordLayout": "TwelveInch",
                "PlaybackSpeed": "ThirtyThree",
                "LeadInStartDiameter": 297.6,
                "LeadInEndDiameter": 292.1,
                "AudioEndDiameter": 120.6,
                "LockOutDiameter": 106.4
            },
            "groove": {
                "cereal_class_version": 200,
                "BasicWidth": 0.05,
                "SecondWidth": 0.075,
                "SafetyGroove": true,
                "LeadInPitch": 1.2,
                "LeadInSecondWidth": true,
                "LeadInRevolutions": 3.0,
                "MarkerPitch": 1.2,
                "MarkerTime": 0.9,
                "MarkerSecondWidth": true,
                "LeadOutPitch": 6.4,
                "LeadOutSecondWidth": true
            }
        },
        "analysis": {
            "cereal_class_version": 200,
            "IssueSorting": "Timestamp",
            "IssueLevelFilter": "WarningsAndErrors",
            "GrooveWidthWarningThreshold": 0.025,
            "GrooveDepthWarningThreshold": 0.075,
            "LandWidthWarningThreshold": 0.01,
            "StylusVelocityWarningThreshold": 10.0
        },
        "preview": {
            "cereal_class_version": 200,
            "PreviewStylus": "Elliptical",
            "PreviewCartridge": "MovingMagnet"
        }
    }
})";

// Marks the line with the hashes, so that the parent process can find it among the other output of
// the child.
constexpr const char* child_marker = "SETTINGS-HASHES ";

// Settings that differ from the defaults everywhere a hash could go astray:
// negative numbers, text, a fixed preset id.
std::string describeHashes()
{
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    // Parent and child both run this function, so whatever it sets must be the same in each
    // process.
    KvProjectSettings project;
    project.m_layout_settings.m_lathe_settings.m_input_sensitivity.set(units::KV::level::pseudo_dB_t(-7.5),
                                                                       ChangeOptions::None, ChangeSource::Setter);
    KvApplicationSettings application;
    // Written through the reference, without going through set. The id is fixed so that both
    // processes hash the same one.
    application.m_general_settings.m_project_preset_id.getValueRef() =
        KV::Util::KvUuid(juce::String("00112233445566778899aabbccddeeff"));
    // The two escapes are the UTF-8 bytes of one letter outside ASCII; where char is signed they
    // are negative values. The space after them also ends the hex escape.
    application.m_general_settings.m_studio_info.getValueRef() = "Studio \xc3\xa4 -1";
    std::ostringstream text;
    // Gives the marker followed by the project hash, a space and the application hash, all on one
    // line.
    text << child_marker << project.getHash() << " " << application.getHash();
    return text.str();
}

class KvProjectSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvProjectSettingsTest, DefaultRecordIsWrittenAsTheGoldenDocument)
{
    const KvProjectSettings settings;
    // The whole text is compared, so key order, indentation and the notation of numbers count as
    // part of the format. A new stored item has to be added to the document above.
    EXPECT_EQ(toJson("project_settings", settings), default_project_settings_json);
}

TEST_F(KvProjectSettingsTest, RoundTripRestoresEveryStoredValueButNotTheDebugSettings)
{
    KvProjectSettings written;
    auto& layout = written.m_layout_settings;
    layout.m_lathe_settings.m_lathe_model.set(KvLatheModel::VMS70, ChangeOptions::None, ChangeSource::Setter);
    layout.m_lathe_settings.m_pitch_computer.set(KvPitchComputer::Pitch18, ChangeOptions::None, ChangeSource::Setter);
    layout.m_pitch_control_settings.m_auto_echo.set(false, ChangeOptions::None, ChangeSource::Setter);
    layout.m_record_settings.m_record_layout.set(KvRecordLayout::SevenInch, ChangeOptions::None, ChangeSource::Setter);
    // Outside its range: a stored file may hold it, and it is kept.
    layout.m_record_settings.m_lock_out_diameter.getValueRef() = millimeter_t(60.5);
    layout.m_groove_settings.m_lead_in_revolutions.set(units::KV::count::revolutions_t(4.25), ChangeOptions::None,
                                                       ChangeSource::Setter);
    written.m_analysis_settings.m_issue_sorting.set(KvIssueSorting::Relevance, ChangeOptions::None,
                                                    ChangeSource::Setter);
    written.m_preview_settings.m_preview_stylus.set(KvPreviewStylus::SuperFine, ChangeOptions::None,
                                                    ChangeSource::Setter);
    // 42 differs from the default 10, so a debug value that reached the document would show in the
    // record read back.
    written.m_debug_settings.m_debug_groove_count.set(42, ChangeOptions::None, ChangeSource::Setter);

    const std::string text = toJson("project_settings", written);
    EXPECT_NE(text.find("\"PreviewStylus\": \"SuperFine\""), std::string::npos);
    EXPECT_EQ(text.find("Debug"), std::string::npos);

    KvProjectSettings read;
    fromJson("project_settings", text, read);
    // Writing the record that was read must give the same text again, which covers every stored
    // item without naming each one.
    EXPECT_EQ(toJson("project_settings", read), text);
    // The hashes agree although the debug groove counts are 42 and 10, because the debug settings
    // do not enter the hash.
    EXPECT_EQ(read.getHash(), written.getHash());
    EXPECT_EQ(read.m_layout_settings.m_record_settings.m_lock_out_diameter.get(), millimeter_t(60.5));
    EXPECT_EQ(read.m_debug_settings.m_debug_groove_count.get(), 10);
}

TEST_F(KvProjectSettingsTest, MissingMemberFailsTheReadWithItsName)
{
    // The passage to rename, starting with the opening quote of its key, and the name the error
    // has to report.
    struct Case
    {
        std::string removed;
        std::string missing_name;
    };
    const std::vector<Case> cases{
        {"\"layout\": {", "layout"},
        {"\"preview\": {", "preview"},
        {"\"LockOutDiameter\": 106.4", "LockOutDiameter"},
        {"\"PreviewCartridge\": \"MovingMagnet\"", "PreviewCartridge"},
    };
    for (const auto& c : cases)
    {
        // Renaming the member removes it and keeps the document well formed.
        const std::string renamed = "\"Renamed" + c.removed.substr(1);
        // For the layout case, substr(1) drops the opening quote, and the key \"layout\" turns
        // into \"Renamedlayout\" with its value unchanged.
        const std::string document = replaced(default_project_settings_json, c.removed, renamed);
        // A new record for each case, so none starts from what an earlier failed read may have
        // left.
        KvProjectSettings settings;
        try
        {
            fromJson("project_settings", document, settings);
            ADD_FAILURE() << "no failure without " << c.missing_name;
        }
        catch (const cereal::Exception& error)
        {
            // The error names the member that was looked for, not the renamed one that stands in
            // its place.
            EXPECT_EQ(std::string(error.what()),
                      "JSON Parsing failed - provided NVP (" + c.missing_name + ") not found");
        }
    }
}

TEST_F(KvProjectSettingsTest, ClassVersionIsRequiredOnlyInTheFirstObjectOfItsClass)
{
    // The search text includes the line break and the indentation, because the version line occurs
    // in every object. Only the one inside lathe is removed, and a change of the indentation in
    // the document must be repeated here.
    const std::string without_version =
        replaced(default_project_settings_json, "\"lathe\": {\n                \"cereal_class_version\": 200,\n",
                 "\"lathe\": {\n");
    KvProjectSettings settings;
    // cereal stores the version of a class once per archive, with the first object of that class.
    // The lathe object is the first of its class here, so the read has to fail.
    EXPECT_THROW(fromJson("project_settings", without_version, settings), cereal::Exception);

    // The following key IssueSorting singles out the version of the analysis object. The number
    // must be present, but a value other than 200 does not stop the read.
    const std::string other_version =
        replaced(default_project_settings_json, "\"cereal_class_version\": 200,\n            \"IssueSorting\"",
                 "\"cereal_class_version\": 999,\n            \"IssueSorting\"");
    EXPECT_NO_THROW(fromJson("project_settings", other_version, settings));
}

TEST_F(KvProjectSettingsTest, UnknownOrWronglyCasedNamesLeaveTheItemAsItWas)
{
    // A copy is altered step by step, as the reference document is constant and shared by the
    // tests.
    std::string document = default_project_settings_json;
    document = replaced(document, "\"LatheModel\": \"VMS80\"", "\"LatheModel\": \"vms70\"");
    document = replaced(document, "\"PitchComputer\": \"VMS80\"", "\"PitchComputer\": \"Zuma\"");
    // The one valid change among the five. It comes after the refused lathe names in the document,
    // so it also shows that a refused name does not end the read.
    document = replaced(document, "\"IssueSorting\": \"Timestamp\"", "\"IssueSorting\": \"Relevance\"");
    document = replaced(document, "\"PreviewCartridge\": \"MovingMagnet\"", "\"PreviewCartridge\": \"MovingIron\"");
    document = replaced(document, "\"PreviewStylus\": \"Elliptical\"", "\"PreviewStylus\": \"superFine\"");

    KvProjectSettings settings;
    // The read succeeds without an exception: a name that is not accepted is skipped, whereas a
    // missing member is an error.
    fromJson("project_settings", document, settings);
    const auto& lathe = settings.m_layout_settings.m_lathe_settings;
    EXPECT_EQ(lathe.m_lathe_model.get(), KvLatheModel::VMS80);       // wrong case
    EXPECT_EQ(lathe.m_pitch_computer.get(), KvPitchComputer::VMS80); // a name outside the pool
    EXPECT_EQ(settings.m_analysis_settings.m_issue_sorting.get(), KvIssueSorting::Relevance);
    EXPECT_EQ(settings.m_preview_settings.m_preview_cartridge.get(), KvPreviewCartridge::MovingMagnet);
    EXPECT_EQ(settings.m_preview_settings.m_preview_stylus.get(), KvPreviewStylus::Elliptical);
}

TEST_F(KvProjectSettingsTest, AssignFromReportsOneGroupChangeAndPostsTheMessagesOfItsOrigin)
{
    // The messaging environment and the recorder span all passes, so the messages of every origin
    // end up in one list.
    KV::Test::KvMessagingTestEnvironment messaging;
    KvSettingsMessageRecorder messages;
    std::vector<KvSettingsMessageRecorder::Received> expected;
    // Origins in order 0 to 3: messages arrive in posting order, so anything
    // posted for origin 0 would come before those of origin 1.
    for (const auto origin : KV::Enum::values<SettingsChangeOrigin>())
    {
        SCOPED_TRACE(KV::Enum::name(origin));
        // New records for each pass; with a target that was already assigned, the checks of the
        // copied values would pass without a copy.
        KvProjectSettings target;
        KvProjectSettings source;
        source.m_layout_settings.m_groove_settings.m_safety_groove.set(false, ChangeOptions::None,
                                                                       ChangeSource::Setter);
        source.m_debug_settings.m_debug_bypass_tracing.set(true, ChangeOptions::None, ChangeSource::Setter);

        KvRecordingClient client;
        target.assignFrom(source, origin);

        const auto received = client.received();
        // One notification in total: the nested layout, analysis and preview records are assigned
        // without group changes of their own.
        ASSERT_EQ(received.size(), 1u);
        const auto group = std::dynamic_pointer_cast<KvNotificationData_Group>(received[0]);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getGroupId(), ItemGroupId::ProjectSettings);
        EXPECT_EQ(group->getSource(), ChangeSource::Assignment);
        EXPECT_FALSE(target.m_layout_settings.m_groove_settings.m_safety_groove.get());
        // The debug settings are copied by an assignment, although they are neither stored nor
        // hashed, so the comparison of hashes cannot cover them.
        EXPECT_TRUE(target.m_debug_settings.m_debug_bypass_tracing.get());
        EXPECT_EQ(target.getHash(), source.getHash());

        if (origin != SettingsChangeOrigin::NoMessage)
        {
            // The order layout, analysis, preview is part of the expectation. The preview message
            // carries no origin and is therefore recorded with NoMessage.
            expected.push_back({KvMessageId::LayoutSettingsChanged, origin});
            expected.push_back({KvMessageId::AnalysisSettingsChanged, origin});
            expected.push_back({KvMessageId::PreviewSettingsChanged, SettingsChangeOrigin::NoMessage});
        }
    }
    // With four origins, three of which post three messages each, this waits for nine.
    ASSERT_TRUE(messages.waitFor(expected.size()));
    EXPECT_EQ(messages.received(), expected);
}

TEST_F(KvProjectSettingsTest, DebugSettingsHoldTheirDefaultsRefuseOutOfRangeValuesAndStayOutOfTheHash)
{
    KvProjectSettings settings;
    // Taken before any change, as the value the hash must still have at the end.
    const std::size_t hash = settings.getHash();
    auto& debug = settings.m_debug_settings;
    EXPECT_FALSE(debug.m_debug_bypass_tracing.get());
    EXPECT_FALSE(debug.m_debug_bypass_pre_processing.get());
    EXPECT_FALSE(debug.m_debug_write_concentric_groove.get());
    EXPECT_FALSE(debug.m_debug_write_groove_fragment.get());
    EXPECT_FALSE(debug.m_debug_equidistant_groove.get());
    EXPECT_EQ(debug.m_debug_groove_start_diameter.get(), millimeter_t(200.0));
    EXPECT_EQ(debug.m_debug_groove_pitch.get(), millimeter_t(0.1));
    EXPECT_EQ(debug.m_debug_groove_count.get(), 10);

    // 51 is refused and 50 is accepted further down, so 50 is the highest count allowed.
    EXPECT_FALSE(debug.m_debug_groove_count.set(51, ChangeOptions::None, ChangeSource::Setter));
    EXPECT_FALSE(debug.m_debug_groove_count.set(-1, ChangeOptions::None, ChangeSource::Setter));
    EXPECT_FALSE(debug.m_debug_groove_pitch.set(millimeter_t(0.6), ChangeOptions::None, ChangeSource::Setter));
    EXPECT_FALSE(
        debug.m_debug_groove_start_diameter.set(millimeter_t(19.0), ChangeOptions::None, ChangeSource::Setter));
    // A refused value leaves the item at what it held before.
    EXPECT_EQ(debug.m_debug_groove_count.get(), 10);

    debug.m_debug_write_groove_fragment.set(true, ChangeOptions::None, ChangeSource::Setter);
    // These two changes are accepted, so the equal hash below shows that the debug settings are
    // left out of it, not that nothing was changed.
    debug.m_debug_groove_count.set(50, ChangeOptions::None, ChangeSource::Setter);
    EXPECT_EQ(settings.getHash(), hash);
}

// Run only as the child process of the test below.
TEST_F(KvProjectSettingsTest, DISABLED_ChildPrintsItsHashes)
{
    // GoogleTest skips tests whose name starts with DISABLED_ unless told otherwise, so a normal
    // run prints nothing here. std::endl flushes the line into the pipe.
    std::cout << describeHashes() << std::endl;
}

TEST_F(KvProjectSettingsTest, SameSettingsHashAlikeInAnotherProcess)
{
    // The hash must depend on the values alone. An address or a seed chosen at program start would
    // pass within one process but differ in the child.
    const std::string expected = describeHashes();
    juce::ChildProcess child;
    // The filter names the child test alone, so the child does not start a further process. The
    // second flag is needed because that test is disabled.
    const juce::StringArray arguments{
        juce::String(KV::Test::testProgramPath()),
        "--gtest_filter=KvProjectSettingsTest.DISABLED_ChildPrintsItsHashes", "--gtest_also_run_disabled_tests"};
    ASSERT_TRUE(child.start(arguments, juce::ChildProcess::wantStdOut));
    // Read to the end first: the child's output may not fit the pipe.
    const std::string output = child.readAllProcessOutput().toStdString();
    // The limit is in milliseconds, one minute here. The wait also has to come before the exit
    // code is read, which is meaningful only after the child has ended.
    ASSERT_TRUE(child.waitForProcessToFinish(60000));
    // The child also prints the usual GoogleTest lines, so the marker is searched for instead of
    // expected at the start.
    const auto position = output.find(child_marker);
    ASSERT_NE(position, std::string::npos) << output;
    // Cuts as many characters as the expected line has, which leaves out the line end and whatever
    // follows it.
    EXPECT_EQ(output.substr(position, expected.size()), expected);
    // Zero means that the child ran its test without a failure, beyond having printed the line.
    EXPECT_EQ(child.getExitCode(), 0u);
}
} // namespace

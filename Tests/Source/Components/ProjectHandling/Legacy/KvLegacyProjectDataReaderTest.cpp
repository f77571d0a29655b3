/*
 * Tests the reader that fills the current records from a JSON document of the older formats and
 * the master files beside it. A typical test builds the fixture project, alters it, writes it to
 * config.json in a scratch folder and lets readAll() run the three parses: metadata, settings,
 * then sides with their audio. Errors are captured and compared by code, file name or values,
 * where code -1 stands for no error. The last test goes one step further, saving what was read in
 * the current format and loading it again.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Components/ProjectHandling/Legacy/KvLegacyCompatId.h"
#include "Components/ProjectHandling/Legacy/KvLegacyProjectDataReader.h"
#include "Infrastructure/ErrorHandler/KvRethrowException.h"
#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"
#include "Test/TestData/KvLegacyDocumentBuilder.h"
#include "Source/Components/ProjectHandling/Legacy/KvLegacyFixtureProject.h"
#include "Support/KvFailedChecks.h"

namespace
{
using namespace KV::Data;
using KV::ProjectHandling::KvLegacyProjectDataReader;
using KV::ProjectHandling::KvProjectFileVersionHandler;
using KV::Test::KvLegacyMarker;
using KV::Test::KvLegacyProject;
using KV::Test::KvLegacySide;
using KV::Test::KvLegacyTrackEntry;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

using KV::Test::AudioMemoryExceeded;
using KV::Test::TrackLimitExceeded;
using KV::Test::ParsingFailed;
using KV::Test::VersionNotSupported;

// The records a load fills, fresh for each read.
struct Records
{
    KvProjectMetadata metadata;
    KvProjectSettings settings;
    KvApplicationSettings application_settings;
    KvProjectData project;

    // The view refers to the members of this object, so it must not be kept longer than the
    // Records it came from.
    KV::Test::KvLegacyRecordsView view() const { return {metadata, settings, application_settings, project}; }
};

using KV::Test::asNumber;
using View = KV::Test::KvLegacyRecordsView;
using KV::Test::gainEnabled;
using KV::Test::gainOf;

// Gives the tests one document path, one job and the sequence of a load, so that a test only has
// to describe what is special about its document.
class KvLegacyProjectDataReaderTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    // The fixture project with its master files written (master_a first).
    KvLegacyProject makeProject(const juce::var& version)
    {
        writeMasterFile("master_a", KV::Test::fixture_master_a_length);
        writeMasterFile("master_b", KV::Test::fixture_master_b_length);
        return KV::Test::makeFixtureProject(version);
    }

    // Gives expectFixtureProject() the samples the master files were generated with. The first
    // argument of generatedSample() is 0 for master_a and 1 for any other name, following the
    // order in which makeProject() writes the files.
    KV::Test::KvMasterSample masterSamples() const
    {
        return [](const juce::String& master, int channel, int index)
        { return generatedSample(master == "master_a" ? 0 : 1, channel, index); };
    }

    // Writing, reading and the expected error path all go through this one name, so a second write
    // in the same test replaces the document.
    juce::File document() const { return m_scratch.file("config.json"); }

    juce::File write(const juce::var& json) const
    {
        // EXPECT instead of ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(KV::Test::writeJsonFile(document(), json));
        return document();
    }

    juce::File write(const KvLegacyProject& project) const { return write(KV::Test::toJson(project)); }

    // The three parses in the order of a load, and the rate set as a load
    // sets it once everything has been read.
    void readAll(Records& records)
    {
        KvLegacyProjectDataReader reader(document());
        // Kept in a local until the end: if a later parse throws, the global rate is still the one
        // from before the read.
        const double sample_rate = reader.parse(records.metadata);
        reader.parse(records.settings, records.application_settings);
        reader.parse(records.project, m_job.getControlObject());
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
    }

    // Turns an exception from the load into data the test can compare. What was read before the
    // error stays in `records`, so partial results can be checked too.
    KV::Test::KvRaisedError readExpectingError(Records& records)
    {
        return KV::Test::captureError([&] { readAll(records); });
    }

    // Both job functions are empty, as the job is not run here. The tests need its control object,
    // through which the reader reports progress and learns of a stop request.
    KV::ThreadPool::KvJob m_job{"Load project", KV::ThreadPool::KvJobId(), KV::ThreadPool::KvJobGroupId::LoadProject,
                                [](KV::ThreadPool::KvJobControlObject&) {},
                                [](KV::ThreadPool::KvJobControlObject&) {}};
};

TEST_F(KvLegacyProjectDataReaderTest, ReadsBothOlderFormatsValueByValue)
{
    struct FormatCase
    {
        const char* name;
        juce::var version;
        bool version_101;
    };
    for (const FormatCase& format : {FormatCase{"1.1.0", "1.1.0", false}, FormatCase{"1.0.1", "1.0.1", true},
                                     FormatCase{"1.0.0", "1.0.0", true}, FormatCase{"110 as number", 110, false}})
    {
        SCOPED_TRACE(format.name);
        write(makeProject(format.version));
        // Differs from the fixture's 44100, so the rate check in expectFixtureProject() fails if
        // the read does not lead to a new rate.
        KV::Audio::KvSampleRateHandler::setSampleRate(48000.0);
        Records records;
        // Both are set whatever the record held.
        records.settings.m_layout_settings.m_lathe_settings.m_lathe_model.set(KvLatheModel::VMS70, ChangeOptions::None,
                                                                              ChangeSource::Setter);
        // fixtureSettings() expects 0 (VMS80) for the model and the pitch computer, so a reader
        // that left these two starting values alone would be noticed.
        records.settings.m_layout_settings.m_lathe_settings.m_pitch_computer.set(
            KvPitchComputer::Pitch18, ChangeOptions::None, ChangeSource::Setter);
        const auto raised = readExpectingError(records);
        // A failed ASSERT ends the whole test, so the formats after this one are not tried; their
        // checks would mostly repeat the same failure.
        ASSERT_EQ(raised.code, -1) << raised.filename;
        KV::Test::expectFixtureProject(records.view(), format.version_101, masterSamples());
    }
}

TEST_F(KvLegacyProjectDataReaderTest, KeyNamesOfTheOldFormat)
{
    // Adding or dropping a key changes this count, so the number has to be updated together with
    // the key list.
    EXPECT_EQ(KV::ProjectHandling::CompatId::count, 79);
    // The identifier's text is what gets looked up in a document, so it has to match the written
    // key letter for letter.
    EXPECT_EQ(KV::ProjectHandling::CompatId::LayoutSettingsVMS80MinDepthReduction.toString(),
              "LayoutSettingsVMS80MinDepthReduction");
}

// One setting of a document changed; the item it lands in.
struct SettingCase
{
    const char* name;
    juce::var version;
    // Edits the settings list of a fresh fixture project before it is written to the document.
    std::function<void(std::vector<std::pair<juce::String, juce::var>>&)> change;
    std::function<double(const View&)> value;
    double expected;
    const char* failed_check; // nullptr: none expected
};

double basicWidth(const View& r)
{
    return r.settings.m_layout_settings.m_groove_settings.m_basic_width.get().value();
}
double peakVelocity(const View& r)
{
    return r.settings.m_layout_settings.m_lathe_settings.m_peak_velocity.get().value();
}
double playbackSpeed(const View& r)
{
    return asNumber(r.settings.m_layout_settings.m_record_settings.m_playback_speed.get());
}
double automation(const View& r)
{
    return asNumber(r.settings.m_layout_settings.m_pitch_control_settings.m_automation_enabled.get());
}
// Returns a change for a SettingCase. The value is copied into the lambda, but `key` is kept as a
// pointer, so it should be a string literal or other text that outlives the case.
auto setTo(const char* key, juce::var value)
{
    return [key, value](auto& settings) { KV::Test::setSetting(settings, key, value); };
}
// Counterpart of setTo() for cases where the document lacks the key altogether.
auto removed(const char* key)
{
    return [key](auto& settings) { KV::Test::removeSetting(settings, key); };
}

// Each case changes one setting, or two for the imperial one, and reads the item it lands in. A
// refused value raises no error: the item keeps its default, such as 0.05 for the basic width, and
// the rest of the document is still read.
TEST_F(KvLegacyProjectDataReaderTest, SettingsTakeOnlyValuesTheirItemsAccept)
{
    // The peak velocity is divided by the square root of two before its range is checked. 12
    // becomes 8.4853 and is taken; a missing key divides the default, 8 / 1.41421 = 5.6569, which
    // is taken too; 6 becomes 4.2426, which is below the range, so the item stays at 8. For the
    // pitch control, a missing or non-text value leaves automation on, like the two automatic
    // modes; fixtureSettings() covers the fixed pitch that turns it off.
    const SettingCase cases[] = {
        {"width as a floating-point number", "1.1.0", setTo("LayoutSettingsBasicWidth", 0.1), basicWidth, 0.1, nullptr},
        {"width as an integer is not taken", "1.1.0", setTo("LayoutSettingsBasicWidth", 0), basicWidth, 0.05, nullptr},
        {"width outside its range is refused", "1.1.0", setTo("LayoutSettingsBasicWidth", 0.5), basicWidth, 0.05,
         nullptr},
        {"metric range refuses an imperial width", "1.1.0", setTo("LayoutSettingsBasicWidth", 0.1219), basicWidth,
         0.05, nullptr},
        {"imperial document takes it",
         "1.1.0",
         [](auto& s)
         {
             // The width is the same 0.1219 that the case above sees refused; only the display
             // units differ, so they decide which range applies.
             KV::Test::setSetting(s, "LayoutSettingsDisplayUnits", "LayoutSettingsDisplayUnitsImperial");
             KV::Test::setSetting(s, "LayoutSettingsBasicWidth", 0.1219);
         },
         basicWidth, 0.1219, nullptr},
        {"peak velocity divided by the square root of two", "1.1.0", setTo("LayoutSettingsPeakVelocity", 12.0),
         peakVelocity, 8.485281374238570, nullptr},
        {"missing peak velocity divides the default", "1.1.0", removed("LayoutSettingsPeakVelocity"), peakVelocity,
         5.656854249492381, nullptr},
        {"divided peak velocity below the range is refused", "1.1.0", setTo("LayoutSettingsPeakVelocity", 6.0),
         peakVelocity, 8.0, nullptr},
        {"value name beyond the enumeration", "1.1.0",
         setTo("LayoutSettingsPlaybackSpeed", "LayoutSettingsRecordLayoutCustom"), playbackSpeed, 0, nullptr},
        {"value name outside the item's pool", "1.1.0",
         setTo("LayoutSettingsPlaybackSpeed", "LayoutSettingsVelocityCalibrationCustom"), playbackSpeed, 0, nullptr},
        {"unknown value name", "1.1.0", setTo("LayoutSettingsPlaybackSpeed", "LayoutSettingsPlaybackSpeed78"),
         playbackSpeed, 0, "Unknown CompatId::Identifier found"},
        {"pitch control VMS80", "1.1.0", setTo("LayoutSettingsPitchControl", "LayoutSettingsPitchControlVMS80"),
         automation, 1, nullptr},
        {"pitch control vario groove", "1.1.0",
         setTo("LayoutSettingsPitchControl", "LayoutSettingsPitchControlVarioGroove"), automation, 1, nullptr},
        {"pitch control missing", "1.1.0", removed("LayoutSettingsPitchControl"), automation, 1, nullptr},
        {"pitch control not a text", "1.1.0", setTo("LayoutSettingsPitchControl", 0), automation, 1, nullptr},
        {"first format ignores the calibration key", "1.0.1",
         setTo("LayoutSettingsVelocityCalibration", "LayoutSettingsVelocityCalibrationDIN"),
         [](const View& r)
         { return asNumber(r.settings.m_layout_settings.m_lathe_settings.m_velocity_calibration.get()); },
         2, nullptr},
        {"input sensitivity outside its range", "1.1.0", setTo("LayoutSettingsInputSensitivity", -40.0),
         [](const View& r)
         { return r.settings.m_layout_settings.m_lathe_settings.m_input_sensitivity.get().value(); },
         0.0, nullptr},
    };
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        KvLegacyProject project = makeProject(test_case.version);
        test_case.change(project.settings);
        write(project);
        KV::Test::KvFailedCheckRecorder checks;
        // Filled only for a case that names a failed check, and kept until the end of the
        // iteration so that it covers the read.
        std::optional<KV::Test::KvExpectedFailedChecks> expected;
        if (test_case.failed_check != nullptr)
            expected.emplace(test_case.failed_check);
        Records records;
        const auto raised = readExpectingError(records);
        ASSERT_EQ(raised.code, -1) << raised.filename;
        // A small tolerance instead of equality, since the divided velocities are written as
        // rounded decimals.
        EXPECT_NEAR(test_case.value(records.view()), test_case.expected, 1e-12);
        // The named check must fail exactly once; a case without a name must get through the read
        // without a failed check.
        if (test_case.failed_check != nullptr)
            EXPECT_EQ(checks.count(test_case.failed_check), 1);
        else
            EXPECT_TRUE(checks.expressions().empty());
    }
}

TEST_F(KvLegacyProjectDataReaderTest, SampleRateFromTheDocumentOrTheFirstMasterFile)
{
    struct RateCase
    {
        const char* name;
        juce::var document_rate;
        double expected;
    };
    for (const RateCase& rate : {RateCase{"document rate", 48000.0, 48000.0},
                                 RateCase{"missing rate", juce::var(), 44100.0},
                                 RateCase{"unsupported rate", 12345.0, 44100.0}})
    {
        SCOPED_TRACE(rate.name);
        // None of the expected rates is 96000, so the last check of the loop can tell whether
        // parsing the metadata changed the global rate.
        KV::Audio::KvSampleRateHandler::setSampleRate(96000.0);
        KvLegacyProject project = makeProject("1.1.0");
        project.sample_rate = rate.document_rate;
        write(project);
        Records records;
        KvLegacyProjectDataReader reader(document());
        // Parsing the metadata alone is enough here: when the document has no rate or one that is
        // not supported, this call already takes it from the first master file.
        EXPECT_EQ(reader.parse(records.metadata), rate.expected);
        // Set by the load only once the whole project has been read.
        EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 96000.0);
    }
}

TEST_F(KvLegacyProjectDataReaderTest, MarkersNamingOneMasterFileCannotAskForMoreMemoryThanALoadMayHold)
{
    // Side 1 holds 3000 frames; side 2 names its master file in thirty
    // markers of 1000 frames.
    KvLegacyProject project = makeProject("1.1.0");
    auto& markers = project.sides[1].tracks[0].markers;
    markers.assign(30, markers.front());
    write(project);

    constexpr std::int64_t FrameBytes = 2 * 4; // stereo, 32-bit float
    // 33000 frames are 257.8 KiB, 3000 frames 23.4 KiB (8 bytes a frame).
    struct Case
    {
        // In bytes. The cases sit exactly on a boundary or one byte below it: 33000 * 8 = 264000
        // is accepted, 263999 is not.
        std::int64_t limit;
        int code;
        const char* values;
    };
    struct LimitScope
    {
        // Puts the limit back to -1 however the test ends, so that later tests are not held to the
        // last small limit.
        ~LimitScope() { KV::Data::KvAudioLoadLimit::setLimitForTesting(-1); }
    } limit_scope;
    // The sum runs over the whole project, so the second case gets through side 1 (24000 bytes)
    // and fails at side 2, with the total of both sides as its size. The third fails at side 1
    // already. Size and limit read the same in the messages because one byte disappears in the
    // rounding to a tenth of a KiB.
    for (const Case& c : {Case{33000 * FrameBytes, -1, ""},
                          Case{33000 * FrameBytes - 1, AudioMemoryExceeded, "Side:2; Size:257.8 KiB; Limit:257.8 KiB; "},
                          Case{3000 * FrameBytes - 1, AudioMemoryExceeded, "Side:1; Size:23.4 KiB; Limit:23.4 KiB; "}})
    {
        SCOPED_TRACE(c.limit);
        KV::Data::KvAudioLoadLimit::setLimitForTesting(c.limit);
        Records records;
        const auto raised = readExpectingError(records);
        EXPECT_EQ(raised.code, c.code);
        EXPECT_EQ(raised.values, c.values);
    }
}

TEST_F(KvLegacyProjectDataReaderTest, ASideOfMoreMarkersThanASideHoldsIsRefused)
{
    KvLegacyProject project = makeProject("1.1.0");
    auto& markers = project.sides[1].tracks[0].markers;
    markers.assign(1000, markers.front());
    write(project);

    Records records;
    const auto raised = readExpectingError(records);
    // One marker more than the limit of 999. The side is counted from 1 in the message, so index 1
    // in the document is reported as Side:2.
    EXPECT_EQ(raised.code, TrackLimitExceeded);
    EXPECT_EQ(raised.values, "Side:2; Count:1000; Limit:999; ");
}

// A change of the fixture document that makes it unreadable.
struct FaultCase
{
    const char* name;
    // Works on the JSON tree and not on KvLegacyProject, since the typed model cannot express
    // faults such as a text in place of an object.
    std::function<void(juce::var&)> change;
};

// The array is shared by reference inside the var, so writing through the result changes
// `document` itself. The side has to exist; indices count from 0.
juce::var& sideOf(juce::var& document, int index)
{
    return document["ProjectSides"].getArray()->getReference(index);
}
juce::var& trackEntryOf(juce::var& document, int side, int index)
{
    return sideOf(document, side)["SideTracks"].getArray()->getReference(index);
}
// Follows the nesting of the document: side, track entry, marker. trackEntryOf(d, 0, 0) is
// master_a, and its marker 1 is Song.
juce::var& markerOf(juce::var& document, int side, int entry, int index)
{
    return trackEntryOf(document, side, entry)["TrackMarkers"].getArray()->getReference(index);
}
// `object` can be const because the var only points to a shared DynamicObject; the property is
// still changed in the document it belongs to.
void setMember(const juce::var& object, const char* key, const juce::var& value)
{
    object.getDynamicObject()->setProperty(juce::Identifier(key), value);
}

TEST_F(KvLegacyProjectDataReaderTest, EveryStructuralFaultIsAParsingError)
{
    // A real file in a folder beside the master files: its name is still refused.
    const juce::File sub_folder = m_scratch.file("sub");
    ASSERT_TRUE(sub_folder.createDirectory());
    // The file is written beside the document first and then copied into the folder under the name
    // master_a. It is readable and long enough, so only the path in its name can be the reason for
    // refusing it.
    writeMasterFile("sub_source", 3000);
    ASSERT_TRUE(m_scratch.file("sub_source").copyFileTo(sub_folder.getChildFile("master_a")));
    // A master file at a rate the project cannot take.
    juce::AudioBuffer<float> silence(2, 100);
    silence.clear();
    juce::WavAudioFormat wav;
    ASSERT_TRUE(KV::Test::writeAudioWithJuce(wav, m_scratch.file("odd_rate"), silence, 12345.0, 16));

    // Most cases break the type of one node; the later ones break file names, counts and ranges.
    // In the last one Song starts at 1000 and asks for 2001 samples, which ends at 3001, one past
    // the 3000 of master_a.
    const FaultCase cases[] = {
        {"metadata not an object", [](juce::var& d) { setMember(d, "ProjectMetadata", "x"); }},
        {"settings not an object", [](juce::var& d) { setMember(d, "ProjectSettings", juce::var()); }},
        {"sides not an array", [](juce::var& d) { setMember(d, "ProjectSides", KV::Test::makeObject({})); }},
        {"more sides than a project holds",
         [](juce::var& d)
         {
             // The fixture already has two sides, so this makes five.
             for (int i = 0; i < 3; ++i)
                 d["ProjectSides"].getArray()->add(KV::Test::toJson(KvLegacySide{}));
         }},
        {"side not an object", [](juce::var& d) { d["ProjectSides"].getArray()->set(1, 7); }},
        {"side metadata not an object", [](juce::var& d) { setMember(sideOf(d, 0), "SideMetadata", 1.0); }},
        {"side settings not an object", [](juce::var& d) { setMember(sideOf(d, 1), "SideSettings", "on"); }},
        {"side tracks not an array", [](juce::var& d) { setMember(sideOf(d, 0), "SideTracks", juce::var()); }},
        {"track entry not an object", [](juce::var& d) { sideOf(d, 1)["SideTracks"].getArray()->set(0, "master_b"); }},
        {"markers not an array", [](juce::var& d) { setMember(trackEntryOf(d, 1, 1), "TrackMarkers", 0); }},
        {"marker not an object",
         [](juce::var& d) { trackEntryOf(d, 0, 0)["TrackMarkers"].getArray()->set(1, "Song"); }},
        {"marker settings not an object", [](juce::var& d) { setMember(markerOf(d, 1, 0, 0), "MarkerSettings", 1); }},
        {"master file missing", [](juce::var& d) { setMember(trackEntryOf(d, 1, 0), "TrackMasterFileId", "gone"); }},
        {"master file outside the project's folder",
         [](juce::var& d) { setMember(trackEntryOf(d, 0, 0), "TrackMasterFileId", "sub/master_a"); }},
        {"master file name climbing out",
         [](juce::var& d) { setMember(trackEntryOf(d, 0, 0), "TrackMasterFileId", "../master_a"); }},
        {"file sample count zero", [](juce::var& d) { setMember(trackEntryOf(d, 1, 0), "TrackSampleCount", 0); }},
        {"file sample count not an integer",
         [](juce::var& d) { setMember(trackEntryOf(d, 0, 0), "TrackSampleCount", 3000.0); }},
        {"negative marker start", [](juce::var& d) { setMember(markerOf(d, 0, 0, 0), "MarkerStartSample", -1); }},
        {"empty marker", [](juce::var& d) { setMember(markerOf(d, 0, 0, 1), "MarkerSampleCount", 0); }},
        {"no document rate and the first master file's rate unsupported",
         [](juce::var& d)
         {
             // Both sources of a rate have to fail: the document's is removed, and the first
             // master file is replaced by the one written at 12345.
             setMember(d["ProjectMetadata"], "ProjectMetadataSampleRate", juce::var());
             setMember(trackEntryOf(d, 0, 0), "TrackMasterFileId", "odd_rate");
         }},
        {"marker beyond the file",
         [](juce::var& d) { setMember(markerOf(d, 0, 0, 1), "MarkerSampleCount", 2001); }},
    };
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        // Built anew for each case, so that one fault does not carry over into the next document.
        juce::var json = KV::Test::toJson(makeProject("1.1.0"));
        test_case.change(json);
        write(json);
        Records records;
        const auto raised = readExpectingError(records);
        EXPECT_EQ(raised.code, ParsingFailed);
        // The error names the document, even where the trouble lies in a master file.
        EXPECT_EQ(raised.filename, document().getFullPathName().toStdString());
    }
}

TEST_F(KvLegacyProjectDataReaderTest, TracksReadBeforeAFaultStay)
{
    juce::var json = KV::Test::toJson(makeProject("1.1.0"));
    // Song would now run from 2500 to 4500, past the 3000 samples of master_a, while Intro before
    // it is still valid.
    setMember(markerOf(json, 0, 0, 1), "MarkerStartSample", 2500);
    write(json);
    Records records;
    EXPECT_EQ(readExpectingError(records).code, ParsingFailed);
    // The error came within the first side, so the second one was not added.
    ASSERT_EQ(records.project.getNumSides(), 1);
    ASSERT_EQ(records.project.getSideRefConst(0).getTrackCount(), 1);
    EXPECT_EQ(records.project.getSideRefConst(0).getTrackRefConst(0).getTrackTitle(), "Intro");
}

TEST_F(KvLegacyProjectDataReaderTest, VersionChecksOfTheConstructor)
{
    struct VersionCase
    {
        const char* name;
        juce::String text;
        int error_code;
        // An unknown version is reported by its own text in the file name field, which is why that
        // case expects "3.0" there.
        const char* value; // nullptr: the document's path
    };
    const VersionCase cases[] = {
        {"current format version", R"({"ProjectVersion": 200, "ProjectMetadata": {}})", VersionNotSupported, nullptr},
        {"current format class version", R"({"settings": {"cereal_class_version": 200}})", VersionNotSupported,
         nullptr},
        {"unknown version", R"({"ProjectVersion": "3.0"})", VersionNotSupported, "3.0"},
        {"not JSON", "{", ParsingFailed, nullptr},
    };
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        ASSERT_TRUE(document().replaceWithText(test_case.text));
        // Only the constructor runs; no parse is needed for these errors.
        const auto raised = KV::Test::captureError([&] { KvLegacyProjectDataReader reader(document()); });
        EXPECT_EQ(raised.code, test_case.error_code);
        EXPECT_EQ(raised.filename, test_case.value != nullptr ? std::string(test_case.value)
                                                              : document().getFullPathName().toStdString());
    }

    // A class version below the current one reads like the second format.
    ASSERT_TRUE(document().replaceWithText(R"({"data": {"cereal_class_version": 150}})"));
    KvLegacyProjectDataReader reader(document());
    // The number is kept as found, not rounded to one of the named versions.
    EXPECT_EQ(static_cast<int>(reader.getVersion()), 150);
}

TEST_F(KvLegacyProjectDataReaderTest, MissingDocumentFailsInTheFirstParse)
{
    // Makes sure the file is absent, whatever the fixture has set up.
    document().deleteFile();
    std::unique_ptr<KvLegacyProjectDataReader> reader;
    // The reader is declared outside the lambda so that it survives the capture. Construction
    // raises nothing for a missing file; the error comes with the parse below.
    EXPECT_EQ(KV::Test::captureError([&] { reader = std::make_unique<KvLegacyProjectDataReader>(document()); }).code,
              -1);
    // Without a reader the next capture would go through a null pointer, so the test stops here.
    ASSERT_NE(reader, nullptr);
    Records records;
    const auto raised = KV::Test::captureError([&] { reader->parse(records.metadata); });
    EXPECT_EQ(raised.code, ParsingFailed);
    EXPECT_EQ(raised.filename, document().getFullPathName().toStdString());
}

TEST_F(KvLegacyProjectDataReaderTest, EmptySideListLeavesOneDefaultSide)
{
    KvLegacyProject project = makeProject("1.1.0");
    project.sides.clear();
    write(project);
    Records records;
    // One side is present before the read, so a result of one shows that the default side is not
    // simply added to what was there.
    records.project.addSide();
    ASSERT_EQ(readExpectingError(records).code, -1);
    ASSERT_EQ(records.project.getNumSides(), 1);
    EXPECT_EQ(records.project.getSideRefConst(0).getTrackCount(), 0);
}

TEST_F(KvLegacyProjectDataReaderTest, ProgressAddsUpToTheMaximumOverAllMarkers)
{
    write(makeProject("1.1.0"));
    std::vector<int> reported;
    // Has to be set before the read. The callback holds a reference to the local `reported`, while
    // m_job outlives it, so no progress may be reported after this test body ends.
    m_job.getControlObject().m_progress_callback = [&reported](KV::ThreadPool::KvJobControlObject& control)
    { reported.push_back(control.m_progress_value.load()); };
    Records records;
    ASSERT_EQ(readExpectingError(records).code, -1);
    // Three markers: 100 * k / 3, rounded down.
    EXPECT_EQ(reported, (std::vector<int>{33, 66, 100}));
}

TEST_F(KvLegacyProjectDataReaderTest, CancelEndsTheReadAsAFailureWithoutErrorRecord)
{
    write(makeProject("1.1.0"));
    // The stop request arrives while the first marker's progress is reported.
    m_job.getControlObject().m_progress_callback = [this](KV::ThreadPool::KvJobControlObject&)
    { m_job.signalJobShouldExit(); };
    Records records;
    // Taken before the read because the count is global and may already include errors from
    // elsewhere.
    const unsigned int errors_before = KV::ErrorHandling::KvErrorHandler::getErrorCount();
    // Calls readAll() directly, as the type of the exception is what is checked here.
    EXPECT_THROW(readAll(records), KV::ErrorHandling::KvRethrowException);
    EXPECT_EQ(KV::ErrorHandling::KvErrorHandler::getErrorCount(), errors_before);
    // The second track was added, its settings never read.
    const KvSide& side = records.project.getSideRefConst(0);
    ASSERT_EQ(side.getTrackCount(), 2);
    // In the document Song has its gain off and set to -2. Finding it on and at 0 shows that the
    // track still has its defaults.
    EXPECT_TRUE(gainEnabled(side.getTrackRefConst(1).getEffectsContainerRefConst()));
    EXPECT_DOUBLE_EQ(gainOf(side.getTrackRefConst(1).getEffectsContainerRefConst()), 0.0);
}

// Reads an old document, saves the records with the current serializer, loads them into fresh
// records and runs the same checks on these, so a value lost or changed on the way is noticed.
TEST_F(KvLegacyProjectDataReaderTest, SavedInTheCurrentFormatReadsBackTheSameProject)
{
    // The first format is used, so the last line has to pass true and expect its values, such as
    // 0.01 for the minimum depth reduction.
    write(makeProject("1.0.1"));
    Records legacy;
    ASSERT_EQ(readExpectingError(legacy).code, -1);

    const auto member = [this](const char* name) { return m_scratch.file(name).getFullPathName().toStdString(); };
    // The project is split over three files; the number 200 is the current format version, passed
    // for saving and loading alike.
    KvProjectDataSerializer(member("settings.json"), 200).saveProjectSettings(legacy.settings);
    KvProjectDataSerializer(member("data.json"), 200).saveSides(legacy.project.getSidesRef());
    KvProjectDataSerializer(member("metadata.json"), 200).saveMetadata(legacy.metadata);
    // The members that carry the format version carry the current one.
    for (const char* name : {"settings.json", "metadata.json"})
        EXPECT_EQ(KvProjectFileVersionHandler::getProjectFileVersion(m_scratch.file(name)),
                  KvProjectFileVersionHandler::Version::V200)
            << name;
    // The legacy reader refuses every member of the current format.
    for (const char* name : {"settings.json", "data.json", "metadata.json"})
        EXPECT_EQ(KV::Test::captureError([&] { KvLegacyProjectDataReader reader(m_scratch.file(name)); }).code,
                  VersionNotSupported)
            << name;

    Records current;
    // The display units belong to the application settings, which none of the three files holds,
    // so they are copied by hand.
    current.application_settings.m_general_settings.m_display_units.set(
        legacy.application_settings.m_general_settings.m_display_units.get(), ChangeOptions::None,
        ChangeSource::Setter);
    KvProjectDataSerializer(member("settings.json"), 200).loadProjectSettings(current.settings);
    KvProjectDataSerializer(member("data.json"), 200).loadSides(current.project.getSidesRef());
    // loadMetadata() returns the rate, and it is set last, in the same order as in readAll().
    KV::Audio::KvSampleRateHandler::setSampleRate(
        KvProjectDataSerializer(member("metadata.json"), 200).loadMetadata(current.metadata));
    KV::Test::expectFixtureProject(current.view(), true, masterSamples());
}
} // namespace

/*
 * Reads a project of the older single-document JSON format into the current project objects. The
 * constructor accepts only legacy versions and keeps the parsed document and its version; the
 * three parse overloads then read metadata, settings and sides from that same document. Broken
 * structure goes through StructureCheck and ends the read with an exception, while a single
 * missing, mistyped or out-of-range value mostly leaves its item as it was. In the sides, each
 * marker of an old track becomes a track of its own, whose master file is read at once. A throw
 * does not undo what was already written to the objects passed in.
 */
#include "Components/ProjectHandling/Legacy/KvLegacyProjectDataReader.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/KvProjectCapacity.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectHandling/Legacy/KvLegacyCompatId.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/ErrorHandler/KvRethrowException.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
namespace
{
using namespace KV::Data;
using namespace KV::ErrorHandling;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using Version = KvProjectFileVersionHandler::Version;

// What parse(metadata) answers when the current rate is to stay.
constexpr double NoSampleRate = -1.0;

// The older releases kept the peak velocity a factor of the square root of two
// above the value the current item holds.
constexpr double Sqrt2 = 1.4142135623730951;

// The structure checks of one parse: the first failed check registers
// Project::ParsingFailed naming the document, the reason as additional text,
// and throws.
class StructureCheck
{
public:
    // The document's full path goes to the verifier here, so the single checks only have to bring
    // their reason.
    explicit StructureCheck(const juce::File& file) : m_verifier(file.getFullPathName().toStdString()) {}

    // The condition and the reason are both evaluated before the call, even when the check passes.
    // An expression that is only valid after an earlier check therefore needs a require of its own
    // before it.
    void require(bool condition, const std::string& reason, KvSourceLocationInfo location)
    {
        if (condition)
            return;
        // Set before the check is verified, so that the error data already carries the reason when
        // the failure is registered.
        m_verifier.getErrorData()->setAdditionalText(reason);
        m_verifier.verify(location, false);
        m_verifier.throwError();
        // The error handler is not running: the read still ends here.
        throw KvError(std::string(), m_verifier.getErrorData());
    }

private:
    // Shared by all checks of one parse. As the first failed check throws, it carries at most one
    // reason.
    KvConditionVerifier<ErrorCode::Project::ParsingFailed> m_verifier;
};

// The accepted JSON type of each kind of target. A value of another type
// gives nothing, and the target keeps its value.
std::optional<double> readDouble(const juce::var& object, const juce::Identifier& key)
{
    // Strict on purpose of type: a var holding the integer 12 is not a double and gives nothing,
    // while 12.0 is taken. hasProperty is also false for a var that is no object.
    if (!object.hasProperty(key) || !object[key].isDouble())
        return std::nullopt;
    return static_cast<double>(object[key]);
}

// A number is no flag here: a var holding 1 gives nothing instead of true.
std::optional<bool> readBool(const juce::var& object, const juce::Identifier& key)
{
    if (!object.hasProperty(key) || !object[key].isBool())
        return std::nullopt;
    return static_cast<bool>(object[key]);
}

// Only integers that fit 32 bits.
std::optional<int> readInt(const juce::var& object, const juce::Identifier& key)
{
    // A larger whole number is held by juce::var as a 64-bit integer, for which isInt is false. So
    // 3000000000 gives nothing instead of being cut to 32 bits.
    if (!object.hasProperty(key) || !object[key].isInt())
        return std::nullopt;
    return static_cast<int>(object[key]);
}

// Can be handed an entry whose structure has not been checked yet, as firstMasterFileName does;
// anything but an object gives nothing.
std::optional<juce::String> readText(const juce::var& object, const juce::Identifier& key)
{
    if (!object.isObject() || !object.hasProperty(key) || !object[key].isString())
        return std::nullopt;
    return object[key].toString();
}

// Stores the value when the item's own range or value pool takes it; a
// refused value is logged and the item keeps its value.
template <class Item>
void storeChecked(Item& item, const typename Item::ValueType& value, const juce::Identifier& key,
                  ChangeOptions options)
{
    // The range is asked first so that a refused value touches neither the item nor its flag.
    if (item.isValid(value))
    {
        // A value of the document: kept on a later switch of the unit system.
        item.set(value, options, ChangeSource::Assignment);
        item.setFlag(KV::Data::ItemFlags::SetByUser, true);
        return;
    }
    KV_LOG(Warning, ProjectHandling,
           "Legacy project value refused by its item; the item keeps its value. Key: " << key.toString());
}

// A length, time, velocity or level written as a floating-point number.
template <class Item>
void readNumber(const juce::var& object, const juce::Identifier& key, Item& item)
{
    // The number is put into the item's value type without conversion, so it counts in the unit of
    // that type. The range check follows on the typed value.
    if (const auto number = readDouble(object, key))
        storeChecked(item, typename Item::ValueType(*number), key, ChangeOptions::None);
}

// Missing keys and values of another type leave the item alone without a log entry; the same holds
// for readNumber.
template <class Item>
void readFlag(const juce::var& object, const juce::Identifier& key, Item& item)
{
    if (const auto flag = readBool(object, key))
        storeChecked(item, *flag, key, ChangeOptions::None);
}

// An old value name of the enumeration, mapped to its current value; names
// beyond the enumeration's last value are not stored.
template <class Item>
void readEnum(const juce::var& object, const juce::Identifier& key, Item& item, int last_value)
{
    const auto name = readText(object, key);
    if (!name)
        return;
    // The lookup ignores which key held the name, so the limit below is what ties the number to
    // this item's enumeration.
    const auto& values = CompatIdEnumValues();
    const auto found = values.find(*name);
    // A name the map does not hold raises an assertion but does not end the read; the item keeps
    // its value.
    if (found == values.end())
    {
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "!\"Unknown CompatId::Identifier found\"");
        return;
    }
    // Example: "LayoutSettingsRecordLayoutCustom" maps to 3. Found under the display units key,
    // whose last value is 1, it is logged and dropped before it could be cast to a value the
    // enumeration does not have.
    if (found->second > last_value)
    {
        KV_LOG(Warning, ProjectHandling,
               "Legacy project value name does not fit its item. Key: " << key.toString() << ", Value: " << *name);
        return;
    }
    // The cast relies on the map's numbers being those of the enumerators.
    storeChecked(item, static_cast<typename Item::ValueType>(found->second), key, ChangeOptions::None);
}

int getMaximumSideCount()
{
    // Without the configuration item the limit is 4 sides.
    const auto* item = KV::Config::findConfigItem<7>();
    return item != nullptr ? item->get() : 4;
}

// The number of markers the read will import, for the progress steps.
std::int64_t countMarkers(const juce::Array<juce::var>& sides)
{
    // Runs before the structure checks of the sides, so anything that is not an array is passed
    // over and counts nothing. The import loop is the place that refuses such a document.
    std::int64_t count = 0;
    for (const auto& side : sides)
    {
        const juce::var tracks = side.getProperty(CompatId::SideTracks, {});
        if (!tracks.isArray())
            continue;
        for (const auto& track : *tracks.getArray())
        {
            const juce::var markers = track.getProperty(CompatId::TrackMarkers, {});
            // Empty arrays add nothing. Two tracks with 3 and 5 markers give 8, the number of
            // tracks the import will create.
            if (markers.isArray())
                count += markers.getArray()->size();
        }
    }
    return count;
}

// The master file name of the first marker the document imports; empty when
// it imports none.
juce::String firstMasterFileName(const juce::var& json)
{
    // Works on the unchecked document, so it steps over sides and tracks without the expected
    // arrays instead of failing.
    const juce::var sides = json.getProperty(CompatId::ProjectSides, {});
    if (!sides.isArray())
        return {};
    for (const auto& side : *sides.getArray())
    {
        const juce::var tracks = side.getProperty(CompatId::SideTracks, {});
        if (!tracks.isArray())
            continue;
        for (const auto& track : *tracks.getArray())
        {
            const juce::var markers = track.getProperty(CompatId::TrackMarkers, {});
            // A track without markers imports nothing and is skipped. The first one with a marker
            // decides: if it has no name, the result is empty and later tracks are not tried.
            if (markers.isArray() && markers.getArray()->size() > 0)
                return readText(track, CompatId::TrackMasterFileId).value_or(juce::String());
        }
    }
    return {};
}

// The master file in the document's folder, when the name can only mean a
// file there and it is a regular file (no link).
juce::File masterFileOf(const juce::File& document, const juce::String& name)
{
    // Tested before the path is built, because getChildFile follows an absolute path or ".." out
    // of the folder.
    if (!KvTrack::isPlainFileName(name))
        return {};
    const juce::File file = document.getParentDirectory().getChildFile(name);
    // The link is asked for separately, since existsAsFile also answers true for a link that leads
    // to a file. An empty File is the answer for every refusal, and callers compare against
    // juce::File().
    if (file.getParentDirectory() != document.getParentDirectory() || file.isSymbolicLink() || !file.existsAsFile())
        return {};
    return file;
}

// A control object without a job cannot be asked to stop, so such a read runs to its end.
bool isStopRequested(const KV::ThreadPool::KvJobControlObject& job_control)
{
    return job_control.getJob() != nullptr && job_control.getJob()->shouldExit();
}

// Leaves by exception from inside the marker loop; the sides and tracks added so far stay in the
// project data.
[[noreturn]] void endCancelledRead(const juce::File& file)
{
    KV_LOG(Info, ProjectHandling, "Reading the legacy project was cancelled: " << file.getFullPathName());
    // The load takes its failure path; a cancel is no error to report.
    throw KvRethrowException(CatchData(std::string("Legacy project read cancelled"), 0));
}

// Serves sides and markers alike: only the two keys and the container differ. The container is
// const, yet the gain effect it hands out can be changed. The expression text is used only for the
// assertion.
void readGain(const juce::var& object, const juce::Identifier& enabled_key, const juce::Identifier& gain_key,
              const KvAudioEffectsContainer& effects, const char* missing_expression)
{
    const auto gain = effects.getEffect<KvEffectId::Gain, KvAudioEffectGain>();
    if (gain == nullptr)
    {
        // Sides and tracks carry a gain record from their construction.
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, missing_expression);
        // The read goes on without a gain for this side or track.
        return;
    }
    readFlag(object, enabled_key, gain->EffectEnabled);
    readNumber(object, gain_key, gain->AudioGain);
}
} // namespace

KvLegacyProjectDataReader::KvLegacyProjectDataReader(const juce::File& file) : m_file(file)
{
    const Version version = KvProjectFileVersionHandler::getProjectFileVersion(m_file);
    // The verifier registers the error and throws when the version is no legacy one; the plain
    // check after it covers the case in which the verifier returns.
    KvConditionVerifier<ErrorCode::Project::FileVersionNotSupported>(
        CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, KvProjectFileVersionHandler::isLegacyVersion(version),
        m_file.getFullPathName().toStdString());
    if (!KvProjectFileVersionHandler::isLegacyVersion(version))
        throw KvError("File version not supported", nullptr); // the error handler is not running
    // When no file is there, the document stays void. Each parse then fails at its first structure
    // check, as a void value is neither an object nor an array.
    if (m_file.existsAsFile())
        m_json = KvProjectFileVersionHandler::parseProjectJson(m_file);
    // Kept for parse(settings), where two values are read differently for V1_0_1.
    m_version = version;
}

// The sample rate is returned and not stored; applying it, or keeping the current one on
// NoSampleRate, is left to the caller.
double KvLegacyProjectDataReader::parse(KvProjectMetadata& metadata)
{
    StructureCheck check(m_file);
    const juce::var object = m_json.getProperty(CompatId::ProjectMetadata, {});
    check.require(object.isObject(), "\"ProjectMetadata\" is not an object.", KV_SOURCE_LOCATION);

    // The old id text; one that holds no id leaves the record's own id.
    const KV::Util::KvUuid id(object.getProperty(CompatId::ProjectMetadataId, {}).toString());
    // Tested before storing, so a missing or unreadable id is logged as such and never offered to
    // the item.
    if (id.isNull())
        KV_LOG(Warning, ProjectHandling, "Legacy project has no project id; a new one is kept.");
    else
        storeChecked(metadata.m_project_id, id, CompatId::ProjectMetadataId, ChangeOptions::SendNotification);
    // A missing title arrives as an empty text, and the item's own check decides whether that is
    // taken.
    storeChecked(metadata.m_project_title,
                 object.getProperty(CompatId::ProjectMetadataTitle, {}).toString().toStdString(),
                 CompatId::ProjectMetadataTitle, ChangeOptions::SendNotification);

    // Converted by juce::var and not by readDouble, so a whole number such as 44100 counts too. A
    // missing key becomes 0, and the support check decides what follows.
    const double sample_rate = object.getProperty(CompatId::ProjectMetadataSampleRate, {});
    if (KV::Audio::KvSampleRateHandler::isSupported(sample_rate))
        return sample_rate;

    // The tracks must play at their files' rate: take the first master file's.
    const juce::String master_name = firstMasterFileName(m_json);
    // Also reached when the first track with markers has no master file name.
    if (master_name.isEmpty())
    {
        KV_LOG(Warning, ProjectHandling, "Legacy project sample rate not supported and no track to take one from.");
        return NoSampleRate;
    }
    const juce::File master_file = masterFileOf(m_file, master_name);
    // The reader is opened only for a file that was found. Otherwise the rate is -1, which the
    // check below is there to refuse, so a missing master file ends the read here.
    const double file_rate =
        master_file == juce::File() ? NoSampleRate : KvAudioFileReader(master_file).getSampleRate();
    check.require(KV::Audio::KvSampleRateHandler::isSupported(file_rate),
                  "Neither the project sample rate nor that of its first master file is supported.",
                  KV_SOURCE_LOCATION);
    KV_LOG(Info, ProjectHandling, "Legacy project sample rate taken from its first master file: " << master_name);
    return file_rate;
}

// The order matters at the start: the units come first, because they select the ranges for the
// lengths that follow. Both records are written, since the old format kept the display units among
// the project settings.
void KvLegacyProjectDataReader::parse(KvProjectSettings& settings, KvApplicationSettings& application_settings)
{
    StructureCheck check(m_file);
    const juce::var object = m_json.getProperty(CompatId::ProjectSettings, {});
    check.require(object.isObject(), "\"ProjectSettings\" is not an object.", KV_SOURCE_LOCATION);

    auto& lathe = settings.m_layout_settings.m_lathe_settings;
    auto& pitch_control = settings.m_layout_settings.m_pitch_control_settings;
    auto& record = settings.m_layout_settings.m_record_settings;
    auto& groove = settings.m_layout_settings.m_groove_settings;
    auto& analysis = settings.m_analysis_settings;

    auto& display_units = application_settings.m_general_settings.m_display_units;
    // When the key is missing or refused, the units the application already has stay and select
    // the ranges below.
    readEnum(object, CompatId::LayoutSettingsDisplayUnits, display_units, 1);
    // The lengths below are checked against the ranges of the document's unit system.
    const bool metric = display_units.get() == KvDisplayUnits::Metric;
    // All four groups are switched before the first length is read; one left out would check its
    // lengths against the ranges of the other unit system.
    record.setDisplayUnits(metric);
    groove.setDisplayUnits(metric);
    pitch_control.setDisplayUnits(metric);
    analysis.setDisplayUnits(metric);
    readNumber(object, CompatId::LayoutSettingsInputSensitivity, lathe.m_input_sensitivity);
    // For this version the calibration is set to Custom and the document's own key is not looked
    // at.
    if (m_version == Version::V1_0_1)
        storeChecked(lathe.m_velocity_calibration, KvVelocityCalibration::Custom,
                     CompatId::LayoutSettingsVelocityCalibration, ChangeOptions::SendNotification);
    else
        readEnum(object, CompatId::LayoutSettingsVelocityCalibration, lathe.m_velocity_calibration, 2);

    // Divided also when the key is missing: the old value is taken as a peak.
    const double peak_velocity =
        readDouble(object, CompatId::LayoutSettingsPeakVelocity).value_or(lathe.m_peak_velocity.get().value());
    // The item's range applies to the divided value, not to the written one: 14.142 in the
    // document is checked and stored as about 10.0.
    storeChecked(lathe.m_peak_velocity, units::velocity::centimeters_per_second_t(peak_velocity / Sqrt2),
                 CompatId::LayoutSettingsPeakVelocity, ChangeOptions::SendNotification);

    readEnum(object, CompatId::LayoutSettingsPlaybackSpeed, record.m_playback_speed, 2);
    readEnum(object, CompatId::LayoutSettingsRecordLayout, record.m_record_layout, 3);
    readNumber(object, CompatId::LayoutSettingsLeadInStartDiameter, record.m_lead_in_start_diameter);
    readNumber(object, CompatId::LayoutSettingsLeadInEndDiameter, record.m_lead_in_end_diameter);
    readNumber(object, CompatId::LayoutSettingsAudioEndDiameter, record.m_audio_end_diameter);
    readNumber(object, CompatId::LayoutSettingsLockOutDiameter, record.m_lock_out_diameter);
    // Both versions fill the same item; only the key it is read from depends on the version.
    readNumber(object,
               m_version == Version::V1_0_1 ? CompatId::LayoutSettingsDepthReduction
                                            : CompatId::LayoutSettingsVMS80MinDepthReduction,
               pitch_control.m_min_depth_reduction);
    readNumber(object, CompatId::LayoutSettingsBasicWidth, groove.m_basic_width);
    readNumber(object, CompatId::LayoutSettingsSecondWidth, groove.m_second_width);
    readNumber(object, CompatId::LayoutSettingsLand, pitch_control.m_min_land);
    readFlag(object, CompatId::LayoutSettingsSafetyGroove, groove.m_safety_groove);
    readNumber(object, CompatId::LayoutSettingsLeadInPitch, groove.m_lead_in_pitch);
    readFlag(object, CompatId::LayoutSettingsSecondWidthUseLeadIn, groove.m_lead_in_second_width);
    readNumber(object, CompatId::LayoutSettingsMarkerPitch, groove.m_marker_pitch);
    readNumber(object, CompatId::LayoutSettingsMarkerDuration, groove.m_marker_time);
    readFlag(object, CompatId::LayoutSettingsSecondWidthUseMarkers, groove.m_marker_second_width);
    readNumber(object, CompatId::LayoutSettingsLeadOutPitch, groove.m_lead_out_pitch);
    readFlag(object, CompatId::LayoutSettingsSecondWidthUseLeadOut, groove.m_lead_out_second_width);
    readNumber(object, CompatId::AnalysisSettingsGrooveWidthWarningLimit, analysis.m_groove_width_warning_threshold);
    readNumber(object, CompatId::AnalysisSettingsGrooveDepthWarningLimit, analysis.m_groove_depth_warning_threshold);
    readNumber(object, CompatId::AnalysisSettingsLandWidthWarningLimit, analysis.m_land_width_warning_threshold);
    readNumber(object, CompatId::AnalysisSettingsNeedleVelocityWarningLimit,
               analysis.m_stylus_velocity_warning_threshold);
    // The last argument is the highest number allowed: three level filters are numbered 0 to 2,
    // two sortings 0 and 1.
    readEnum(object, CompatId::AnalysisSettingsIssueLevelFilter, analysis.m_issue_level_filter, 2);
    readEnum(object, CompatId::AnalysisSettingsIssueSorting, analysis.m_issue_sorting, 1);

    // Every pitch control but the fixed pitch was automatic.
    const auto pitch_control_name = readText(object, CompatId::LayoutSettingsPitchControl).value_or(juce::String());
    // A missing or mistyped name becomes an empty text, which differs from the fixed pitch, so
    // automation is switched on in that case too.
    storeChecked(pitch_control.m_automation_enabled,
                 pitch_control_name != CompatId::LayoutSettingsPitchControlFixedPitch.toString(),
                 CompatId::LayoutSettingsPitchControl, ChangeOptions::SendNotification);

    // The older releases knew one lathe.
    storeChecked(lathe.m_lathe_model, KvLatheModel::VMS80, CompatId::ProjectSettings,
                 ChangeOptions::SendNotification);
    // Model and pitch computer are set whatever the document says; the key passed along only names
    // the place in a log entry.
    storeChecked(lathe.m_pitch_computer, KvPitchComputer::VMS80, CompatId::ProjectSettings,
                 ChangeOptions::SendNotification);
}

// The side count and the marker counts are checked before the project is reset, so a document
// refused for those leaves the project data untouched. Later failures and a cancel leave it partly
// filled.
void KvLegacyProjectDataReader::parse(KvProjectData& project_data, KV::ThreadPool::KvJobControlObject& job_control)
{
    StructureCheck check(m_file);
    const juce::var sides_value = m_json.getProperty(CompatId::ProjectSides, {});
    check.require(sides_value.isArray(), "\"ProjectSides\" is not an array.", KV_SOURCE_LOCATION);
    // A copy: the document stays as parsed whatever the loop does.
    const juce::Array<juce::var> sides = *sides_value.getArray();
    check.require(sides.size() <= getMaximumSideCount(),
                  "The project has " + std::to_string(sides.size()) + " sides; at most " +
                      std::to_string(getMaximumSideCount()) + " are possible.",
                  KV_SOURCE_LOCATION);

    const std::int64_t marker_total = countMarkers(sides);
    std::int64_t markers_imported = 0;
    const std::int64_t progress_max = job_control.m_progress_max_value.load();
    // Yields the total progress after a number of markers, from which the loop adds differences.
    // With 3 markers and a maximum of 100 the totals are 33, 66 and 100, the steps 33, 33 and 34,
    // so rounding loses nothing. The product is formed in 64 bits, and a document without markers
    // does not divide by zero.
    const auto progressAfter = [&](std::int64_t imported)
    { return marker_total > 0 ? static_cast<int>(imported * progress_max / marker_total) : 0; };

    // What the sides will hold: every marker becomes a track, counted before
    // any is read; their audio is added and checked before each is read.
    KvProjectCapacity::Loads loads;
    // One entry per side, in the order of the sides, as the loop below picks its entry by side
    // index. Wrapping the side in an array of one lets countMarkers count it alone; the frames
    // start at 0 and grow with each marker.
    for (const auto& side_object : sides)
        loads.push_back({countMarkers(juce::Array<juce::var>{side_object}), 0});
    KvProjectCapacity::verify(loads);

    project_data.resetSides();
    // With an empty array the loop does not run, and the project stays as resetSides left it.
    for (int side_index = 0; side_index < sides.size(); ++side_index)
    {
        const juce::var& side_object = sides.getReference(side_index);
        const std::string where = "Side " + std::to_string(side_index + 1);
        check.require(side_object.isObject(), where + " is not an object.", KV_SOURCE_LOCATION);
        // The first side of the document goes into the side that is present after the reset;
        // further ones are added. Adding one for index 0 as well would leave an extra side in
        // front.
        KvSide& side = side_index == 0 ? project_data.getSideRef(0) : project_data.addSide();
        // The reference holds through the loop because the vector no longer grows.
        auto& load = loads[static_cast<std::size_t>(side_index)];

        const juce::var side_metadata = side_object.getProperty(CompatId::SideMetadata, {});
        check.require(side_metadata.isObject(), where + ": \"SideMetadata\" is not an object.", KV_SOURCE_LOCATION);
        if (const auto capacity = readDouble(side_metadata, CompatId::SideMetadataUsedDiscCapacity))
            storeChecked(side.getMetadataRef().m_used_capacity, *capacity, CompatId::SideMetadataUsedDiscCapacity,
                         ChangeOptions::None);

        const juce::var side_settings = side_object.getProperty(CompatId::SideSettings, {});
        check.require(side_settings.isObject(), where + ": \"SideSettings\" is not an object.", KV_SOURCE_LOCATION);
        readGain(side_settings, CompatId::SideSettingsEnabled, CompatId::SideSettingsGain,
                 side.getEffectsContainerRefConst(), "side_gain_effect_ptr != nullptr");

        const juce::var tracks = side_object.getProperty(CompatId::SideTracks, {});
        check.require(tracks.isArray(), where + ": \"SideTracks\" is not an array.", KV_SOURCE_LOCATION);
        // The old tracks are imported by appending, so the side must start empty.
        side.removeAllTracks();
        std::int64_t side_sample_total = 0;

        for (const auto& track_entry : *tracks.getArray())
        {
            check.require(track_entry.isObject(), where + ": a track entry is not an object.", KV_SOURCE_LOCATION);
            const juce::String master_name =
                readText(track_entry, CompatId::TrackMasterFileId).value_or(juce::String());
            // A count that is missing or beyond 32 bits becomes 0. That is harmless for a track
            // without markers, but refused by the check below as soon as a marker needs it.
            const int file_sample_count = readInt(track_entry, CompatId::TrackSampleCount).value_or(0);
            const juce::var markers = track_entry.getProperty(CompatId::TrackMarkers, {});
            check.require(markers.isArray(), where + ": \"TrackMarkers\" is not an array.", KV_SOURCE_LOCATION);

            // The checks on the master file and its length sit inside this loop, so a track
            // without markers passes even when its file is gone.
            for (const auto& marker : *markers.getArray())
            {
                check.require(marker.isObject(), where + ": a marker is not an object.", KV_SOURCE_LOCATION);
                const juce::String title = readText(marker, CompatId::MarkerTitle).value_or(juce::String());
                const std::int64_t start = readInt(marker, CompatId::MarkerStartSample).value_or(0);
                const std::int64_t count = readInt(marker, CompatId::MarkerSampleCount).value_or(0);
                const std::string marker_where = where + ", master file \"" + master_name.toStdString() + "\": ";

                check.require(masterFileOf(m_file, master_name) != juce::File(),
                              marker_where + "not a file in the project's folder.", KV_SOURCE_LOCATION);
                check.require(file_sample_count > 0, marker_where + "\"TrackSampleCount\" is not above 0.",
                              KV_SOURCE_LOCATION);
                // Start and count are 64-bit, so their sum cannot overflow: two values of
                // 2000000000 give 4000000000 and are refused. In a file of 1000 samples, start 400
                // with count 600 ends at 1000 and fits, while count 601 does not.
                check.require(start >= 0 && count > 0 && start + count <= file_sample_count,
                              marker_where + "marker range does not fit the file. Start:" + std::to_string(start) +
                                  ", Count:" + std::to_string(count) +
                                  ", File samples:" + std::to_string(file_sample_count),
                              KV_SOURCE_LOCATION);
                // Summed over all markers of the side, across its tracks; the limit is the largest
                // int.
                side_sample_total += count;
                check.require(side_sample_total <= INT_MAX, where + " holds more samples than a side can.",
                              KV_SOURCE_LOCATION);
                // Added before the capacity is verified, so this marker's audio is already counted
                // when its file is about to be read.
                load.frames += count;
                KvProjectCapacity::verify(loads);

                // The casts lose nothing: start and count are not negative, and their sum is at
                // most the file's sample count, itself an int.
                KvTrack& track = side.addTrack(
                    KvTrack(master_name, title, static_cast<int>(start), static_cast<int>(count)));
                const KvMasterFileRead read{KvMasterFileRead::Purpose::Open, side.getLabel()};
                // Reads into the track the side returned, not into the temporary it was added
                // from.
                track.readMasterFile(&read);

                // Asked once per marker, right after the file read, so a cancel waits for at most
                // the file being read.
                if (isStopRequested(job_control))
                    endCancelledRead(m_file);

                const juce::var marker_settings = marker.getProperty(CompatId::MarkerSettings, {});
                check.require(marker_settings.isObject(), marker_where + "\"MarkerSettings\" is not an object.",
                              KV_SOURCE_LOCATION);
                // The settings of the old marker become the gain of the new track.
                readGain(marker_settings, CompatId::MarkerSettingsEnabled, CompatId::MarkerSettingsGain,
                         track.getEffectsContainerRefConst(), "track_gain_effect_ptr != nullptr");

                ++markers_imported;
                // Added last, so only a marker that was read completely moves the progress.
                job_control.addProgressValue(progressAfter(markers_imported) - progressAfter(markers_imported - 1));
            }
        }
    }
    // Reached only when every side was read; a failed check or a cancel leaves by exception before
    // it.
    KV_LOG(Info, ProjectHandling,
           "Legacy project read: " << juce::String(sides.size()) << " sides, "
                                   << juce::String(static_cast<juce::int64>(markers_imported)) << " tracks.");
}
} // namespace KV::ProjectHandling

#include "SignalProcessing/Layout/Handler/KvGrooveSettingsCheck.h"

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace KV::SignalProcessing
{
namespace
{
namespace Text = KV::Resources;
using KV::Data::KvLatheModel;
using KV::Data::KvLayoutSettings;
using KV::Data::KvPitchComputer;

// The lead-in of the VMS 66/70 layout lasts a number of revolutions; the
// others run it from the lead-in start to the program start diameter at the
// lead-in pitch.
enum class Applies
{
    Always,
    LeadInFromDiameters,
    LeadInFromRevolutions
};

enum class Place
{
    Lathe,
    Calibration,
    RecordDiameters,
    Advanced,
    LeadOut
};

// One setting and the bound the layout needs: above a fixed value, or below
// another setting.
struct Row
{
    const Text::TextKey& name;
    Place place;
    const char* unit;
    Applies applies;
    std::function<double(const KvLayoutSettings&)> value;
    std::function<double(const KvLayoutSettings&)> limit;
    // The setting the limit comes from; none: the value must lie above the limit.
    const Text::TextKey* limit_name;
};

double leadInPitch(const KvLayoutSettings& s) { return s.m_groove_settings.m_lead_in_pitch.get().value(); }
double leadInRevolutions(const KvLayoutSettings& s) { return s.m_groove_settings.m_lead_in_revolutions.get().value(); }
double leadOutPitch(const KvLayoutSettings& s) { return s.m_groove_settings.m_lead_out_pitch.get().value(); }
double leadInStart(const KvLayoutSettings& s) { return s.m_record_settings.m_lead_in_start_diameter.get().value(); }
double leadInEnd(const KvLayoutSettings& s) { return s.m_record_settings.m_lead_in_end_diameter.get().value(); }
double audioEnd(const KvLayoutSettings& s) { return s.m_record_settings.m_audio_end_diameter.get().value(); }
double peakVelocity(const KvLayoutSettings& s) { return s.m_lathe_settings.m_peak_velocity.get().value(); }
double zero(const KvLayoutSettings&) { return 0.0; }

// Where the layout refuses a value: a lead-in or lead-out of no length, a
// groove that ends before it starts, a preview divided by a peak velocity of 0.
const std::array<Row, 6>& rows()
{
    static const std::array<Row, 6> table{{
        {Text::TextIdDialogLayoutSettingsLeadInPitch, Place::Advanced, "mm", Applies::LeadInFromDiameters, leadInPitch,
         zero, nullptr},
        {Text::TextIdEnumItemIdLeadInRevolutions, Place::Advanced, "revs", Applies::LeadInFromRevolutions,
         leadInRevolutions, zero, nullptr},
        {Text::TextIdEnumItemIdLeadOutPitch, Place::LeadOut, "mm", Applies::Always, leadOutPitch, zero, nullptr},
        {Text::TextIdEnumItemIdLeadInEndDiameter, Place::RecordDiameters, "mm", Applies::LeadInFromDiameters, leadInEnd,
         leadInStart, &Text::TextIdEnumItemIdLeadInStartDiameter},
        {Text::TextIdEnumItemIdAudioEndDiameter, Place::RecordDiameters, "mm", Applies::Always, audioEnd, leadInEnd,
         &Text::TextIdEnumItemIdLeadInEndDiameter},
        {Text::TextIdEnumItemIdPeakVelocity, Place::Calibration, "cm/s", Applies::Always, peakVelocity, zero, nullptr},
    }};
    return table;
}

// As the dialog shows these settings: two decimals at most; a value too
// small for them shows its first two digits, so it never reads as 0.
std::string number(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0.0 ? "inf" : "-inf";
    std::array<char, 64> text{};
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == 0.0 && value != 0.0)
    {
        std::snprintf(text.data(), text.size(), "%.2g", value);
        return text.data();
    }
    std::snprintf(text.data(), text.size(), "%.2f", rounded);
    std::string result = text.data();
    while (result.back() == '0')
        result.pop_back();
    if (result.back() == '.')
        result.pop_back();
    return result == "-0" ? "0" : result;
}

// The text of the key with its variables filled in.
std::string fill(const Text::TextKey& key, Text::TextVariablesVector variables)
{
    return InterfaceManager()
        .getInterface<Text::KvITextTranslationHandler>()
        ->translateAndReplace(key, std::move(variables), false)
        .toStdString();
}

std::string withUnit(double value, const char* unit)
{
    return number(value) + " " + unit;
}

std::string belowRange(double limit, const char* unit, const juce::String& other)
{
    return fill(Text::TextIdErrorProcessingSettingBelow, {{"Limit", withUnit(limit, unit)}, {"Other", other}});
}

std::string placeText(Place place)
{
    const juce::String separator = juce::String::fromUTF8(" \xe2\x80\xba ");
    juce::String text = Text::translate(Text::TextIdDialogLayoutSettingsTitle) + separator;
    switch (place)
    {
    case Place::Lathe:
        text += Text::translate(Text::TextIdDialogLayoutSettingsLatheGroup);
        break;
    case Place::Calibration:
        text += Text::translate(Text::TextIdDialogLayoutSettingsCalibrationGroup);
        break;
    case Place::RecordDiameters:
        text += Text::translate(Text::TextIdDialogLayoutSettingsRecordGroup) + separator
                + Text::translate(Text::TextIdDialogLayoutSettingsAdvancedRecordSettings);
        break;
    case Place::Advanced:
        text += Text::translate(Text::TextIdDialogLayoutSettingsAdvancedGroup);
        break;
    case Place::LeadOut:
        text += Text::translate(Text::TextIdDialogLayoutSettingsLeadOutGroup);
        break;
    }
    return text.toStdString();
}

bool applies(Applies when, KvLatheModel model)
{
    switch (when)
    {
    case Applies::LeadInFromDiameters:
        return model != KvLatheModel::VMS70;
    case Applies::LeadInFromRevolutions:
        return model == KvLatheModel::VMS70;
    case Applies::Always:
        break;
    }
    return true;
}

std::optional<KvPitchComputer> partnerOf(KvLatheModel model)
{
    for (const auto computer : KV::Enum::values<KvPitchComputer>())
        if (KV::Data::KvLatheSettings::isSupportedPair(model, computer))
            return computer;
    return std::nullopt;
}

std::optional<KvGrooveSettingsCheck::Finding> checkPair(const KvLayoutSettings& layout)
{
    const auto model = layout.m_lathe_settings.m_lathe_model.get();
    const auto computer = layout.m_lathe_settings.m_pitch_computer.get();
    if (KV::Data::KvLatheSettings::isSupportedPair(model, computer))
        return std::nullopt;
    const juce::String lathe = Text::translateEnum(model);
    if (const auto partner = partnerOf(model))
        return KvGrooveSettingsCheck::Finding{
            Text::translate(Text::TextIdEnumItemIdPitchComputer).toStdString(),
            Text::translateEnum(computer).toStdString(),
            fill(Text::TextIdErrorProcessingSettingPartner,
                 {{"Lathe", lathe}, {"Computer", Text::translateEnum(*partner)}}),
            placeText(Place::Lathe)};
    // A lathe no layout exists for: the range names those the dialog offers that have one.
    juce::StringArray lathes;
    for (const auto each : layout.m_lathe_settings.m_lathe_model.getValuePool())
        if (partnerOf(each))
            lathes.add(Text::translateEnum(each));
    return KvGrooveSettingsCheck::Finding{Text::translate(Text::TextIdEnumItemIdLatheModel).toStdString(),
                                          lathe.toStdString(), lathes.joinIntoString(", ").toStdString(),
                                          placeText(Place::Lathe)};
}
} // namespace

std::optional<KvGrooveSettingsCheck::Finding> KvGrooveSettingsCheck::findOutOfRange(
    const KV::Data::KvProjectSettings& settings)
{
    const auto& layout = settings.m_layout_settings;
    if (auto pair = checkPair(layout))
        return pair;
    const auto model = layout.m_lathe_settings.m_lathe_model.get();
    for (const auto& row : rows())
    {
        if (!applies(row.applies, model))
            continue;
        const double value = row.value(layout);
        const double limit = row.limit(layout);
        // Written so that NaN and infinity fail as well.
        const bool inside = row.limit_name == nullptr ? (value > limit && std::isfinite(value))
                                                      : (value < limit && std::isfinite(value));
        if (inside)
            continue;
        const std::string range =
            row.limit_name == nullptr
                ? fill(Text::TextIdErrorProcessingSettingAbove, {{"Limit", withUnit(limit, row.unit)}})
                : belowRange(limit, row.unit, Text::translate(*row.limit_name));
        return Finding{Text::translate(row.name).toStdString(), withUnit(value, row.unit), range, placeText(row.place)};
    }
    return std::nullopt;
}

void KvGrooveSettingsCheck::check(const KV::Data::KvProjectSettings& settings, const KvSourceLocationInfo& location)
{
    if (const auto finding = findOutOfRange(settings))
        raise(*finding, location);
}

KvGrooveSettingsCheck::Finding KvGrooveSettingsCheck::lockOutOutsideProgram(const KV::Data::KvProjectSettings& settings,
                                                                            double program_end_diameter,
                                                                            const std::string& side)
{
    const double value = settings.m_layout_settings.m_record_settings.m_lock_out_diameter.get().value();
    return Finding{Text::translate(Text::TextIdEnumItemIdLockOutDiameter).toStdString(), withUnit(value, "mm"),
                   belowRange(program_end_diameter, "mm",
                              juce::String(fill(Text::TextIdErrorProcessingSettingProgramEnd,
                                                {{"Side", juce::String(side)}}))),
                   placeText(Place::RecordDiameters)};
}

void KvGrooveSettingsCheck::raise(const Finding& finding, const KvSourceLocationInfo& location)
{
    using namespace KV::ErrorHandling;
    KV_LOG(Warning, GrooveProcessing,
           "Groove processing refused: " << finding.setting << " is " << finding.value << ", allowed "
                                         << finding.range);
    KvConditionVerifier<ErrorCode::Processing::SettingOutOfRange> verifier(finding.setting, finding.value,
                                                                           finding.range, finding.place);
    verifier.verify(location, false);
    verifier.throwError();
    // Without a running error handler the caller still ends with the record.
    throw KvError(finding.setting, verifier.getErrorData());
}
} // namespace KV::SignalProcessing

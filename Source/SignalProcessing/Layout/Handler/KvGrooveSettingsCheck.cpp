#include "SignalProcessing/Layout/Handler/KvGrooveSettingsCheck.h"

#include "Components/ProjectData/ProjectSettings/KvLayoutSettingsPlaces.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"
#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVariant.h"
#include "Utilities/KvAssertUtils.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace KV::SignalProcessing
{
namespace
{
// Named apart: the layer is compiled in batches of sources.
namespace SettingsBounds
{
namespace Text = KV::Resources;
using KV::Data::ItemId;
using KV::Data::KvLatheModel;
using KV::Data::KvLayoutSettings;
using KV::Data::KvPitchComputer;
using Places = KV::Data::KvLayoutSettingsPlaces;
using LeadIn = KvGrooveLayoutVariant::LeadIn;

// No disc a lathe cuts comes near it; beyond it the start radius, which the
// groove keeps as a float, loses the precision of a groove.
constexpr double largest_diameter = 500.0;
// The longest lead-in or lead-out: twice what the dialog's ranges give, and
// the layout holds every sample of it in memory.
constexpr double most_revolutions = 200.0;
// The preview takes an input sensitivity of -100 dB or less for no signal,
// while the layout would cut it 100000 times over; the pitch control's
// offsets and the peak velocity (over 1 cm/s) are held as far out.
constexpr double lowest_sensitivity = -100.0;
constexpr double highest_offset = 100.0;
constexpr double highest_velocity = 100000.0;
// Beyond it a value is shown as too large or too small, not as a figure.
constexpr double largest_shown = 1e9;

// What the bounds are measured against: the layout settings and the
// samples of one revolution (0 without a sample rate).
struct Context
{
    const KvLayoutSettings& layout;
    int revolution;
};

enum class Bound
{
    Above,
    AtLeast,
    Below,
    AtMost
};

struct Limit
{
    Bound bound;
    // The figure the setting is held to, in millimetres for a length.
    std::function<double(const Context&)> value;
    // Why the limit lies there, shown in brackets; none: nothing is said.
    std::function<juce::String(const Context&)> reason;
    // Whether the setting lies inside, where a figure the layout computes
    // decides; none: the setting is compared with the value.
    std::function<bool(const Context&)> inside;
    // The setting the value is that of, for a bound held to another setting.
    std::optional<ItemId> other;
};

struct Row
{
    ItemId item;
    std::function<bool(const Context&)> applies;
    std::vector<Limit> limits;
};

// As the dialog shows a setting: lengths in millimetres, widths in micrometres.
struct Unit
{
    const char* text;
    double scale;
};

// Calls visit with the item of the setting.
template <class Visit>
auto visitItem(ItemId item, const KvLayoutSettings& s, Visit visit)
{
    const auto& lathe = s.m_lathe_settings;
    const auto& pitch = s.m_pitch_control_settings;
    const auto& record = s.m_record_settings;
    const auto& groove = s.m_groove_settings;
    switch (item)
    {
    case ItemId::InputSensitivity:
        return visit(lathe.m_input_sensitivity);
    case ItemId::PeakVelocity:
        return visit(lathe.m_peak_velocity);
    case ItemId::MinLand:
        return visit(pitch.m_min_land);
    case ItemId::MinDepthReduction:
        return visit(pitch.m_min_depth_reduction);
    case ItemId::VerticalOffset:
        return visit(pitch.m_vertical_offset);
    case ItemId::LateralOffset:
        return visit(pitch.m_lateral_offset);
    case ItemId::LeadInStartDiameter:
        return visit(record.m_lead_in_start_diameter);
    case ItemId::LeadInEndDiameter:
        return visit(record.m_lead_in_end_diameter);
    case ItemId::AudioEndDiameter:
        return visit(record.m_audio_end_diameter);
    case ItemId::LockOutDiameter:
        return visit(record.m_lock_out_diameter);
    case ItemId::BasicWidth:
        return visit(groove.m_basic_width);
    case ItemId::SecondWidth:
        return visit(groove.m_second_width);
    case ItemId::LeadInPitch:
        return visit(groove.m_lead_in_pitch);
    case ItemId::LeadInRevolutions:
        return visit(groove.m_lead_in_revolutions);
    case ItemId::MarkerPitch:
        return visit(groove.m_marker_pitch);
    default:
        break;
    }
    KV_ASSERT(item == ItemId::LeadOutPitch && "A setting the check holds no bound on");
    return visit(groove.m_lead_out_pitch);
}

double valueOf(ItemId item, const KvLayoutSettings& s)
{
    return visitItem(item, s, [](const auto& setting) { return static_cast<double>(setting.get().value()); });
}

// Whether the setting lies in the range the dialog gives it.
bool isInDialogRange(ItemId item, const KvLayoutSettings& s)
{
    return visitItem(item, s,
                     [](const auto& setting)
                     {
                         if constexpr (requires { setting.getMinimum(); })
                             return setting.getMinimum() <= setting.get() && setting.get() <= setting.getMaximum();
                         else
                             return true;
                     });
}

Unit unitOf(ItemId item)
{
    switch (item)
    {
    case ItemId::InputSensitivity:
    case ItemId::VerticalOffset:
    case ItemId::LateralOffset:
        return {"dB", 1.0};
    case ItemId::PeakVelocity:
        return {"cm/s", 1.0};
    case ItemId::LeadInRevolutions:
        return {"revs", 1.0};
    case ItemId::BasicWidth:
    case ItemId::SecondWidth:
    case ItemId::MinLand:
    case ItemId::MinDepthReduction:
        return {"\xc2\xb5m", 1000.0};
    default:
        break;
    }
    return {"mm", 1.0};
}

// The text of the key with its variables filled in.
juce::String fill(const Text::TextKey& key, Text::TextVariablesVector variables)
{
    return InterfaceManager()
        .getInterface<Text::KvITextTranslationHandler>()
        ->translateAndReplace(key, std::move(variables), false);
}

// As the dialog shows its values: two decimals at most.
juce::String twoDecimals(double value)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.2f", std::round(value * 100.0) / 100.0);
    std::string result = text.data();
    while (result.back() == '0')
        result.pop_back();
    if (result.back() == '.')
        result.pop_back();
    return result == "-0" ? "0" : juce::String(result);
}

// A value beyond any sensible figure is named as such; one too small for
// two decimals never reads as 0.
juce::String shownValue(double value, const Unit& unit)
{
    const double shown = value * unit.scale;
    if (!(std::abs(shown) < largest_shown))
        return Text::translate(shown > 0.0 ? Text::TextIdErrorProcessingSettingTooLarge
                                           : Text::TextIdErrorProcessingSettingTooSmall);
    if (std::round(shown * 100.0) == 0.0 && shown != 0.0)
        return fill(Text::TextIdErrorProcessingSettingLessThan,
                    {{"Limit", juce::String(shown > 0.0 ? "0.01 " : "0 ") + unit.text}});
    return twoDecimals(shown) + " " + unit.text;
}

// A limit as shown: rounded towards the values that work, so that a value
// the message allows is allowed.
juce::String shownLimit(Bound bound, double value, const Unit& unit)
{
    // Leaves a figure that is already one of two decimals as it is.
    constexpr double slack = 1e-6;
    const double hundredths = value * unit.scale * 100.0;
    const bool lower = bound == Bound::Above || bound == Bound::AtLeast;
    return twoDecimals((lower ? std::ceil(hundredths - slack) : std::floor(hundredths + slack)) / 100.0) + " "
           + unit.text;
}

Bound opposite(Bound bound)
{
    switch (bound)
    {
    case Bound::Above:
        return Bound::Below;
    case Bound::AtLeast:
        return Bound::AtMost;
    case Bound::Below:
        return Bound::Above;
    case Bound::AtMost:
        break;
    }
    return Bound::AtLeast;
}

const Text::TextKey& boundText(Bound bound)
{
    switch (bound)
    {
    case Bound::Above:
        return Text::TextIdErrorProcessingSettingAbove;
    case Bound::AtLeast:
        return Text::TextIdErrorProcessingSettingAtLeast;
    case Bound::Below:
        return Text::TextIdErrorProcessingSettingBelow;
    case Bound::AtMost:
        break;
    }
    return Text::TextIdErrorProcessingSettingAtMost;
}

bool isInside(const Limit& limit, double value, const Context& context)
{
    if (limit.inside)
        return limit.inside(context);
    // Written so that NaN fails as well.
    const double bound = limit.value(context);
    switch (limit.bound)
    {
    case Bound::Above:
        return value > bound;
    case Bound::AtLeast:
        return value >= bound;
    case Bound::Below:
        return value < bound;
    case Bound::AtMost:
        break;
    }
    return value <= bound;
}

std::optional<KvPitchComputer> partnerOf(KvLatheModel model)
{
    for (const auto computer : KV::Enum::values<KvPitchComputer>())
        if (KV::Data::KvLatheSettings::isSupportedPair(model, computer))
            return computer;
    return std::nullopt;
}

// Where the user reaches a setting: the dialog of the project's lathe, or
// that of another lathe the dialog offers when the project's has no control
// for it.
struct Reach
{
    Places::Place place;
    std::optional<KvLatheModel> other_lathe;
};

Reach reachOf(ItemId item, const KvLayoutSettings& layout)
{
    const auto model = layout.m_lathe_settings.m_lathe_model.get();
    if (const auto place = Places::placeOf(item, model))
        return {*place, std::nullopt};
    for (const auto other : layout.m_lathe_settings.m_lathe_model.getValuePool())
        if (partnerOf(other))
            if (const auto place = Places::placeOf(item, other))
                return {*place, other};
    KV_ASSERT(!"A layout setting the dialog shows for no lathe");
    return {{item, KV::Data::KvLayoutSettingsGroup::Lathe, nullptr, std::nullopt}, std::nullopt};
}

juce::String nameOf(const Reach& reach)
{
    return reach.place.label != nullptr ? Text::translate(*reach.place.label) : Text::translateEnum(reach.place.item);
}

// "the" and the name of the setting, as the reason of a bound held to it.
juce::String theSetting(ItemId item, const KvLayoutSettings& layout)
{
    return fill(Text::TextIdErrorProcessingSettingOther, {{"Other", nameOf(reachOf(item, layout))}});
}

std::string placeText(const Reach& reach, const KvLayoutSettings& layout)
{
    const juce::String separator = juce::String::fromUTF8(" \xe2\x80\xba ");
    const auto group = reach.place.group;
    juce::String path = Text::translate(Text::TextIdDialogLayoutSettingsTitle) + separator;
    if (const auto parent = Places::parentOf(group))
        path += Text::translate(Places::titleOf(*parent)) + separator;
    path += Text::translate(Places::titleOf(group));

    if (reach.other_lathe)
        return fill(Text::TextIdErrorProcessingSettingPlaceOtherLathe,
                    {{"Place", path},
                     {"Setting", Text::translateEnum(ItemId::LatheModel)},
                     {"Value", Text::translateEnum(*reach.other_lathe)},
                     {"Lathe", Text::translateEnum(layout.m_lathe_settings.m_lathe_model.get())}})
            .toStdString();
    const auto& condition = reach.place.shown_while;
    if (!condition || Places::holds(*condition, layout))
        return path.toStdString();
    const juce::String setting = Text::translateEnum(condition->item);
    juce::String value;
    if (condition->item == ItemId::VelocityCalibration)
        value = Text::translateEnum(static_cast<KV::Data::KvVelocityCalibration>(condition->value));
    else if (condition->item == ItemId::RecordLayout)
        value = Text::translateEnum(static_cast<KV::Data::KvRecordLayout>(condition->value));
    // Otherwise a flag.
    if (value.isEmpty())
        return fill(Text::TextIdErrorProcessingSettingPlaceSwitchedOn, {{"Place", path}, {"Setting", setting}})
            .toStdString();
    return fill(Text::TextIdErrorProcessingSettingPlaceOnce, {{"Place", path}, {"Setting", setting}, {"Value", value}})
        .toStdString();
}

Limit fixed(Bound bound, double value)
{
    return {bound, [value](const Context&) { return value; }, {}, {}, std::nullopt};
}

// Held to a figure the layout computes, which decides whether the setting lies inside.
Limit computed(Bound bound, std::function<double(const Context&)> value,
               std::function<juce::String(const Context&)> reason, std::function<bool(const Context&)> inside)
{
    return {bound, std::move(value), std::move(reason), std::move(inside), std::nullopt};
}

// Held to another setting: a diameter inside the one outside it, a length
// smaller than the record.
Limit setting(Bound bound, ItemId other)
{
    return {bound, [other](const Context& context) { return valueOf(other, context.layout); },
            [other](const Context& context) { return theSetting(other, context.layout); }, {}, other};
}

juce::String revolutionsReason(const Text::TextKey& key)
{
    return fill(key, {{"Count", twoDecimals(most_revolutions)}});
}

KvGrooveLayoutVariant variantOf(const Context& context)
{
    return KvGrooveLayoutVariant::forLathe(context.layout.m_lathe_settings.m_lathe_model.get());
}

bool always(const Context&)
{
    return true;
}

bool leadInFromDiameters(const Context& context)
{
    return variantOf(context).lead_in == LeadIn::FromDiameters;
}

bool automation(const Context& context)
{
    return context.layout.m_pitch_control_settings.m_automation_enabled.get();
}

double leadInSamples(const Context& context)
{
    return KvGrooveLayoutSteps::leadInSamples(context.layout, variantOf(context).lead_in, context.revolution);
}

bool weightsTheNextTurn(const Context& context)
{
    return variantOf(context).weighted_land_prediction && automation(context);
}

bool leadInFromRevolutions(const Context& context)
{
    return variantOf(context).lead_in == LeadIn::FromRevolutions;
}

bool countsLeadInFromDiameters(const Context& context)
{
    return leadInFromDiameters(context) && context.revolution > 0;
}

// In the order of the dialog, each setting's own bounds before those that
// depend on several: every setting a limit is taken from has been held to
// its own bounds before. A region rounded to no sample is what the layout
// cannot lay out.
const std::vector<Row>& rows()
{
    using B = Bound;
    const ItemId record = ItemId::LeadInStartDiameter;
    static const std::vector<Row> table{
        {ItemId::InputSensitivity, always, {fixed(B::Above, lowest_sensitivity)}},
        {ItemId::PeakVelocity, always, {fixed(B::Above, 0.0), fixed(B::Below, highest_velocity)}},
        {ItemId::LeadInStartDiameter, always, {fixed(B::Above, 0.0), fixed(B::AtMost, largest_diameter)}},
        {ItemId::LeadInEndDiameter, always, {fixed(B::Above, 0.0), fixed(B::AtMost, largest_diameter)}},
        {ItemId::LeadInEndDiameter, leadInFromDiameters, {setting(B::Below, ItemId::LeadInStartDiameter)}},
        {ItemId::AudioEndDiameter, always, {fixed(B::Above, 0.0), setting(B::Below, ItemId::LeadInEndDiameter)}},
        {ItemId::LockOutDiameter, always, {fixed(B::Above, 0.0)}},
        {ItemId::BasicWidth, always, {fixed(B::Above, 0.0), setting(B::Below, record)}},
        {ItemId::SecondWidth, always, {fixed(B::Above, 0.0), setting(B::Below, record)}},
        {ItemId::MinLand, always, {fixed(B::AtLeast, 0.0), setting(B::Below, record)}},
        {ItemId::MarkerPitch, always, {fixed(B::AtLeast, 0.0), setting(B::Below, record)}},
        {ItemId::LeadOutPitch, always, {fixed(B::Above, 0.0), setting(B::Below, record)}},
        {ItemId::MinDepthReduction, automation, {fixed(B::AtLeast, 0.0), setting(B::Below, record)}},
        {ItemId::VerticalOffset, weightsTheNextTurn, {fixed(B::Below, highest_offset)}},
        {ItemId::LateralOffset, weightsTheNextTurn, {fixed(B::Below, highest_offset)}},
        {ItemId::LeadInPitch, always, {fixed(B::Above, 0.0), setting(B::Below, record)}},
        {ItemId::LeadInRevolutions, leadInFromRevolutions,
         {computed(
              B::Above, [](const Context& context) { return context.revolution > 0 ? 0.5 / context.revolution : 0.0; },
              {},
              [](const Context& context)
              {
                  return context.revolution > 0 ? leadInSamples(context) > 0.5
                                                : valueOf(ItemId::LeadInRevolutions, context.layout) > 0.0;
              }),
          fixed(B::AtMost, most_revolutions)}},
        // The lead-in from the lead-in start to the program start diameter:
        // a sample at least, and the revolutions it takes at its pitch.
        {ItemId::LeadInEndDiameter, countsLeadInFromDiameters,
         {computed(
             B::Below,
             [](const Context& context)
             {
                 return valueOf(ItemId::LeadInStartDiameter, context.layout)
                        - valueOf(ItemId::LeadInPitch, context.layout) / context.revolution;
             },
             [](const Context& context) { return theSetting(ItemId::LeadInStartDiameter, context.layout); },
             [](const Context& context) { return leadInSamples(context) > 0.5; })}},
        {ItemId::LeadInPitch, countsLeadInFromDiameters,
         {computed(
             B::AtLeast,
             [](const Context& context)
             {
                 return (valueOf(ItemId::LeadInStartDiameter, context.layout)
                         - valueOf(ItemId::LeadInEndDiameter, context.layout))
                        * 0.5 / most_revolutions;
             },
             [](const Context&) { return revolutionsReason(Text::TextIdErrorProcessingSettingLeadInTurns); },
             [](const Context& context) { return leadInSamples(context) <= most_revolutions * context.revolution; })}},
    };
    return table;
}

KvGrooveSettingsCheck::Finding findingOf(ItemId item, Bound bound, double limit, const juce::String& reason,
                                         const KvLayoutSettings& layout)
{
    juce::String range = fill(boundText(bound), {{"Limit", shownLimit(bound, limit, unitOf(item))}});
    if (reason.isNotEmpty())
        range = fill(Text::TextIdErrorProcessingSettingWhy, {{"Range", range}, {"Reason", reason}});
    const Reach reach = reachOf(item, layout);
    return {nameOf(reach).toStdString(), shownValue(valueOf(item, layout), unitOf(item)).toStdString(),
            range.toStdString(), placeText(reach, layout)};
}

std::optional<KvGrooveSettingsCheck::Finding> findIn(const std::vector<Row>& table, const Context& context)
{
    const auto& layout = context.layout;
    for (const auto& row : table)
    {
        if (!row.applies(context))
            continue;
        const double value = valueOf(row.item, layout);
        for (const auto& limit : row.limits)
        {
            if (isInside(limit, value, context))
                continue;
            // Of two settings held to each other, the one outside what the
            // dialog gives it is the one to change.
            if (limit.other && !isInDialogRange(*limit.other, layout) && isInDialogRange(row.item, layout))
                return findingOf(*limit.other, opposite(limit.bound), value, theSetting(row.item, layout), layout);
            return findingOf(row.item, limit.bound, limit.value(context),
                             limit.reason ? limit.reason(context) : juce::String(), layout);
        }
    }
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
    {
        const Reach reach = reachOf(ItemId::PitchComputer, layout);
        return KvGrooveSettingsCheck::Finding{
            nameOf(reach).toStdString(), Text::translateEnum(computer).toStdString(),
            fill(Text::TextIdErrorProcessingSettingPartner,
                 {{"Lathe", lathe}, {"Computer", Text::translateEnum(*partner)}})
                .toStdString(),
            placeText(reach, layout)};
    }
    // A lathe no layout exists for: the range names those the dialog offers that have one.
    juce::StringArray lathes;
    for (const auto each : layout.m_lathe_settings.m_lathe_model.getValuePool())
        if (partnerOf(each))
            lathes.add(Text::translateEnum(each));
    const Reach reach = reachOf(ItemId::LatheModel, layout);
    return KvGrooveSettingsCheck::Finding{nameOf(reach).toStdString(), lathe.toStdString(),
                                          lathes.joinIntoString(", ").toStdString(), placeText(reach, layout)};
}
} // namespace SettingsBounds
} // namespace

std::optional<KvGrooveSettingsCheck::Finding> KvGrooveSettingsCheck::findOutOfRange(
    const KV::Data::KvProjectSettings& settings, double sample_rate)
{
    using namespace SettingsBounds;
    const auto& layout = settings.m_layout_settings;
    if (auto pair = checkPair(layout))
        return pair;
    const double revolution = KvGrooveLayoutSteps::revolutionSamples(layout, sample_rate);
    // Without a rate the layout refuses the run itself; no bound counts samples then.
    const int samples = revolution >= 1.0 && revolution < 1e9 ? juce::roundToInt(revolution) : 0;
    return findIn(rows(), Context{layout, samples});
}

void KvGrooveSettingsCheck::check(const KV::Data::KvProjectSettings& settings, double sample_rate,
                                  const KvSourceLocationInfo& location)
{
    if (const auto finding = findOutOfRange(settings, sample_rate))
        raise(*finding, location);
}

std::optional<KvGrooveSettingsCheck::Finding> KvGrooveSettingsCheck::findLeadOutOutOfRange(
    const KV::Data::KvProjectSettings& settings, double end_radius, int samples_per_revolution,
    const std::string& side)
{
    using namespace SettingsBounds;
    const auto& layout = settings.m_layout_settings;
    const auto samples = [&layout, end_radius, samples_per_revolution]
    { return KvGrooveLayoutSteps::leadOutSamples(layout, end_radius, samples_per_revolution); };
    // The lead-out spiral runs from where the program ends to the lock-out
    // groove: a sample at least, and the revolutions it takes at its pitch.
    const std::vector<Row> table{
        {ItemId::LockOutDiameter, always,
         {computed(
             Bound::Below, [end_radius](const Context&) { return 2.0 * end_radius; },
             [&side](const Context&)
             { return fill(Text::TextIdErrorProcessingSettingProgramEnd, {{"Side", juce::String(side)}}); },
             [samples](const Context&) { return samples() > 0.5; })}},
        {ItemId::LeadOutPitch, always,
         {computed(
             Bound::AtLeast,
             [end_radius](const Context& context)
             { return (end_radius - valueOf(ItemId::LockOutDiameter, context.layout) * 0.5) / most_revolutions; },
             [](const Context&) { return revolutionsReason(Text::TextIdErrorProcessingSettingLeadOutTurns); },
             [samples, samples_per_revolution](const Context&)
             { return samples() <= most_revolutions * samples_per_revolution; })}},
    };
    return findIn(table, Context{layout, samples_per_revolution});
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

/*
 * Decides which controls the layout settings dialog shows, in which group and order, and under
 * which name. One static table holds an entry per control; shownIn() filters it by group, lathe
 * and current settings, while placeOf() looks up a single item for a lathe. Lathes fall into two
 * kinds, those with the full groove set and those with a reduced one, and hasFullGrooveSet() makes
 * that split for both lookups. An item may be listed once for each kind, with a different group or
 * name.
 */
#include "Components/ProjectData/ProjectSettings/KvLayoutSettingsPlaces.h"

#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data
{
namespace
{
namespace Text = KV::Resources;
using Group = KvLayoutSettingsGroup;
using Place = KvLayoutSettingsPlaces::Place;
using Condition = KvLayoutSettingsPlaces::Condition;

// Which lathes' dialogs show an entry.
enum class GrooveSet
{
    Both,
    Full,
    Reduced
};

// The set stays internal to the table; callers receive only the place.
struct Entry
{
    Place place;
    GrooveSet set;
};

// Enum values are stored as integers, so one Condition type serves different settings; holds()
// applies the same cast before comparing.
constexpr Condition custom_velocity{ItemId::VelocityCalibration, static_cast<std::int32_t>(KvVelocityCalibration::Custom)};
constexpr Condition custom_record{ItemId::RecordLayout, static_cast<std::int32_t>(KvRecordLayout::Custom)};
// A flag is compared as 1 for on and 0 for off.
constexpr Condition automation_on{ItemId::AutomationEnabled, 1};

Entry entry(GrooveSet set, ItemId item, Group group, std::optional<Condition> shown_while = std::nullopt)
{
    // A null label means that the control carries the setting's own name.
    return {{item, group, nullptr, shown_while}, set};
}

// A control whose name is not the setting's own.
Entry named(GrooveSet set, ItemId item, Group group, const Text::TextKey& label)
{
    // Only the address of the label is kept, so the key must outlive the table; a temporary would
    // leave a dangling pointer.
    return {{item, group, &label, std::nullopt}, set};
}

// The dialog's controls, group by group in the order it shows them.
const std::vector<Entry>& entries()
{
    using enum GrooveSet;
    // Built on the first call and then shared. Within the entries that apply to one lathe an item
    // must occur only once, because placeOf() stops at the first match; an item listed under Both
    // must therefore not be repeated under Full or Reduced.
    static const std::vector<Entry> table = {
        entry(Both, ItemId::LatheModel, Group::Lathe),
        entry(Both, ItemId::PitchComputer, Group::Lathe),
        entry(Both, ItemId::InputSensitivity, Group::Calibration),
        entry(Both, ItemId::VelocityCalibration, Group::Calibration),
        entry(Both, ItemId::PeakVelocity, Group::Calibration, custom_velocity),
        entry(Both, ItemId::RecordLayout, Group::Record),
        entry(Both, ItemId::PlaybackSpeed, Group::Record),
        entry(Both, ItemId::LeadInStartDiameter, Group::CustomRecordLayout, custom_record),
        entry(Both, ItemId::LeadInEndDiameter, Group::CustomRecordLayout, custom_record),
        entry(Both, ItemId::AudioEndDiameter, Group::CustomRecordLayout, custom_record),
        entry(Both, ItemId::LockOutDiameter, Group::CustomRecordLayout, custom_record),

        entry(Full, ItemId::BasicWidth, Group::Groove),
        entry(Full, ItemId::SecondWidth, Group::Groove),
        entry(Full, ItemId::MinLand, Group::Groove),
        entry(Full, ItemId::SafetyGroove, Group::LeadIn),
        entry(Full, ItemId::LeadInSecondWidth, Group::LeadIn),
        entry(Full, ItemId::MarkerTime, Group::Marker),
        entry(Full, ItemId::MarkerPitch, Group::Marker),
        entry(Full, ItemId::MarkerSecondWidth, Group::Marker),
        entry(Full, ItemId::LeadOutPitch, Group::LeadOut),
        entry(Full, ItemId::LeadOutSecondWidth, Group::LeadOut),
        entry(Full, ItemId::AutomationEnabled, Group::PitchControl),
        entry(Full, ItemId::MinDepthReduction, Group::PitchControl, automation_on),
        entry(Full, ItemId::VerticalOffset, Group::PitchControl, automation_on),
        entry(Full, ItemId::LateralOffset, Group::PitchControl, automation_on),

        entry(Reduced, ItemId::BasicWidth, Group::Groove),
        entry(Reduced, ItemId::MinLand, Group::Groove),
        named(Reduced, ItemId::MarkerTime, Group::Groove, Text::TextIdDialogLayoutSettingsMarkerTime),
        entry(Reduced, ItemId::MarkerSecondWidth, Group::Groove),
        entry(Reduced, ItemId::SafetyGroove, Group::Groove),
        named(Reduced, ItemId::MarkerPitch, Group::Advanced, Text::TextIdDialogLayoutSettingsMarkerPitch),
        named(Reduced, ItemId::LeadInPitch, Group::Advanced, Text::TextIdDialogLayoutSettingsLeadInPitch),
        entry(Reduced, ItemId::LeadInRevolutions, Group::Advanced),
        entry(Reduced, ItemId::MinDepthReduction, Group::PitchControl),
    };
    return table;
}

bool isInSet(GrooveSet set, KvLatheModel model)
{
    if (set == GrooveSet::Both)
        return true;
    // True when both sides agree: Full with VMS80 compares true with true, Reduced with VMS70
    // compares false with false.
    return (set == GrooveSet::Full) == KvLayoutSettingsPlaces::hasFullGrooveSet(model);
}
} // namespace

bool KvLayoutSettingsPlaces::hasFullGrooveSet(KvLatheModel model)
{
    // Any other model, ComingSoon included, gets the reduced set.
    return model == KvLatheModel::VMS80 || model == KvLatheModel::Vantrel;
}

// The result keeps the table's order and is empty if nothing applies. For the PitchControl group
// with automation off, VMS80 yields just AutomationEnabled, whereas VMS70 yields
// MinDepthReduction, whose reduced entry has no condition.
std::vector<Place> KvLayoutSettingsPlaces::shownIn(KvLayoutSettingsGroup group, const KvLayoutSettings& settings)
{
    const auto model = settings.m_lathe_settings.m_lathe_model.get();
    std::vector<Place> shown;
    for (const auto& entry : entries())
        if (entry.place.group == group && isInSet(entry.set, model)
            && (!entry.place.shown_while || holds(*entry.place.shown_while, settings)))
            shown.push_back(entry.place);
    return shown;
}

// Conditions are not considered, so PeakVelocity has a place even while it is hidden. LeadInPitch
// is in the Advanced group for VMS70 but gives no place for VMS80, as only the reduced set lists
// it.
std::optional<Place> KvLayoutSettingsPlaces::placeOf(ItemId item, KvLatheModel model)
{
    for (const auto& entry : entries())
        if (entry.place.item == item && isInSet(entry.set, model))
            return entry.place;
    return std::nullopt;
}

// A table entry with a condition on another setting needs its own case here, otherwise it ends in
// the assertion and counts as not shown.
bool KvLayoutSettingsPlaces::holds(const Condition& condition, const KvLayoutSettings& settings)
{
    switch (condition.item)
    {
    case ItemId::VelocityCalibration:
        return static_cast<std::int32_t>(settings.m_lathe_settings.m_velocity_calibration.get()) == condition.value;
    case ItemId::RecordLayout:
        return static_cast<std::int32_t>(settings.m_record_settings.m_record_layout.get()) == condition.value;
    case ItemId::AutomationEnabled:
        return (settings.m_pitch_control_settings.m_automation_enabled.get() ? 1 : 0) == condition.value;
    default:
        break;
    }
    KV_ASSERT(!"A condition on a setting that shows no other");
    return false;
}

const KV::Resources::TextKey& KvLayoutSettingsPlaces::titleOf(KvLayoutSettingsGroup group)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new group without a title.
    switch (group)
    {
    case Group::Lathe:
        return Text::TextIdDialogLayoutSettingsLatheGroup;
    case Group::Calibration:
        return Text::TextIdDialogLayoutSettingsCalibrationGroup;
    case Group::Record:
        return Text::TextIdDialogLayoutSettingsRecordGroup;
    case Group::CustomRecordLayout:
        return Text::TextIdDialogLayoutSettingsAdvancedRecordSettings;
    case Group::Groove:
        return Text::TextIdDialogLayoutSettingsGrooveGroup;
    case Group::LeadIn:
        return Text::TextIdDialogLayoutSettingsLeadInGroup;
    case Group::Marker:
        return Text::TextIdDialogLayoutSettingsMarkerGroup;
    case Group::LeadOut:
        return Text::TextIdDialogLayoutSettingsLeadOutGroup;
    case Group::PitchControl:
        return Text::TextIdDialogLayoutSettingsPitchControlGroup;
    case Group::Advanced:
        return Text::TextIdDialogLayoutSettingsAdvancedGroup;
    }
    KV_ASSERT(!"Unknown layout settings group");
    // The dialog's own title stands in, because a reference has to be returned.
    return Text::TextIdDialogLayoutSettingsTitle;
}

// Only the custom record layout is nested, below Record; the other groups stand at the top level.
std::optional<KvLayoutSettingsGroup> KvLayoutSettingsPlaces::parentOf(KvLayoutSettingsGroup group)
{
    if (group == Group::CustomRecordLayout)
        return Group::Record;
    return std::nullopt;
}
} // namespace KV::Data

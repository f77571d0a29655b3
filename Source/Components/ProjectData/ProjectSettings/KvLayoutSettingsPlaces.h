#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Components/ProjectData/ProjectSettings/KvLatheModel.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/TextTranslationHandler/KvTextTranslationTypes.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
class KvLayoutSettings;

// The groups of the layout settings dialog, and the Custom Record Layout
// window it opens from its Record group.
#define KV_LAYOUT_SETTINGS_GROUP_LIST(X) \
    X(Lathe) X(Calibration) X(Record) X(CustomRecordLayout) X(Groove) X(LeadIn) X(Marker) X(LeadOut) \
    X(PitchControl) X(Advanced)
KV_ENUM_CLASS(KvLayoutSettingsGroup, std::int32_t, KV_LAYOUT_SETTINGS_GROUP_LIST)
#undef KV_LAYOUT_SETTINGS_GROUP_LIST

// Where the layout settings dialog shows each layout setting, lathe by
// lathe: the dialog builds its groups from it, and a refused setting is
// told with the place to change it from it, so the two never differ.
class KvLayoutSettingsPlaces
{
public:
    // Shown only while another setting holds a value: an enumerator, or 1
    // for a flag that is on.
    struct Condition
    {
        ItemId item;
        std::int32_t value;
    };

    struct Place
    {
        ItemId item;
        KvLayoutSettingsGroup group;
        // The name the control carries there; none: the setting's own name.
        const KV::Resources::TextKey* label = nullptr;
        std::optional<Condition> shown_while;
    };

    // VMS80 and Vantrel have the groups of lead-in, marker and lead-out;
    // the other lathes a reduced set with an Advanced group.
    static bool hasFullGrooveSet(KvLatheModel model);
    // What the dialog shows in the group for these settings (their lathe and
    // the conditions), in its order.
    static std::vector<Place> shownIn(KvLayoutSettingsGroup group, const KvLayoutSettings& settings);
    // Where the dialog of the lathe has the setting, whatever its condition;
    // none when it has no control for it.
    static std::optional<Place> placeOf(ItemId item, KvLatheModel model);
    static bool holds(const Condition& condition, const KvLayoutSettings& settings);
    static const KV::Resources::TextKey& titleOf(KvLayoutSettingsGroup group);
    // The group a window is opened from; none for a group of the dialog itself.
    static std::optional<KvLayoutSettingsGroup> parentOf(KvLayoutSettingsGroup group);
};
} // namespace KV::Data

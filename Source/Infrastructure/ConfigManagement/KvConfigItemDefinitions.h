/*
 * Binds each configuration number to a C++ type and, for nearly all of them, a default value. The
 * aliases choose the value type and, where one is needed, a wrapper. KvConfigItemType maps a
 * number to its alias at compile time, and findConfigItem<Number>() uses that map to turn the
 * registry's untyped pointer into the item's own type. KvConfigItemDefinitions holds the items
 * themselves, so they live as long as the object that contains it. A number therefore appears
 * twice, in the map and at its member, and both places must name the same type.
 */
#pragma once

#include "Components/ProjectData/Typewrapper/Const.h"
#include "Components/ProjectData/Typewrapper/JuceArray.h"
#include "Components/ProjectData/Typewrapper/Unit.h"
#include "Components/ProjectData/Typewrapper/ValueRange.h"
#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItem.h"

#include <JuceHeader.h>
#include <units.h>

#include <string>

namespace KV::Config
{
using KvConfigItemULongLong = KvConfigItem<unsigned long long>;
using KvConfigItemStdString = KvConfigItem<std::string>;
using KvConfigItemInt = KvConfigItem<int>;
using KvConfigItemBool = KvConfigItem<bool>;
using KvConfigItemGain = KvConfigItem<units::KV::level::pseudo_dB_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;
using KvConfigItemDouble = KvConfigItem<double>;
using KvConfigItemDoubleArray = KvConfigItem<juce::Array<double>, Orlisk::Typewrapper::JuceArray>;
using KvConfigItemMilliseconds = KvConfigItem<units::time::millisecond_t, Orlisk::Typewrapper::Unit>;
using KvConfigItemProjectFileVersion =
    KvConfigItem<KV::ProjectHandling::KvProjectFileVersionHandler::Version, Orlisk::Typewrapper::Const>;
using KvConfigItemUInt = KvConfigItem<unsigned int>;
using KvConfigItemJuceString = KvConfigItem<juce::String>;

// The item type of each number, for typed lookups: findConfigItem<11>()->get().
template <int Number>
struct KvConfigItemType;
// Writes one explicit specialisation per number. The primary template is only declared, so a typed
// lookup of a number without an entry fails to compile instead of returning null at run time. A
// type with a comma in its template arguments has to be passed through an alias, because the
// preprocessor would split it into two arguments.
#define KV_CONFIG_ITEM_TYPE(number, type)                                                              \
    template <>                                                                                        \
    struct KvConfigItemType<number>                                                                    \
    {                                                                                                  \
        using Type = type;                                                                             \
    };
// A new item needs a line here as well as a member below. Using a number twice in this list is a
// compile error, but a type that differs from the member's compiles and shows up only as a null
// from the typed lookup.
KV_CONFIG_ITEM_TYPE(1, KvConfigItemULongLong)
KV_CONFIG_ITEM_TYPE(2, KvConfigItemStdString)
KV_CONFIG_ITEM_TYPE(3, KvConfigItemStdString)
KV_CONFIG_ITEM_TYPE(4, KvConfigItemBool)
KV_CONFIG_ITEM_TYPE(5, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(6, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(7, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(8, KvConfigItemGain)
KV_CONFIG_ITEM_TYPE(9, KvConfigItemBool)
KV_CONFIG_ITEM_TYPE(10, KvConfigItemBool)
KV_CONFIG_ITEM_TYPE(11, KvConfigItemDoubleArray)
KV_CONFIG_ITEM_TYPE(12, KvConfigItemDouble)
KV_CONFIG_ITEM_TYPE(13, KvConfigItemProjectFileVersion)
KV_CONFIG_ITEM_TYPE(14, KvConfigItemUInt)
KV_CONFIG_ITEM_TYPE(15, KvConfigItemUInt)
KV_CONFIG_ITEM_TYPE(16, KvConfigItemMilliseconds)
KV_CONFIG_ITEM_TYPE(17, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(18, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(19, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(20, KvConfigItemInt)
KV_CONFIG_ITEM_TYPE(21, KvConfigItemJuceString)
KV_CONFIG_ITEM_TYPE(22, KvConfigItemJuceString)
KV_CONFIG_ITEM_TYPE(23, KvConfigItemBool)
KV_CONFIG_ITEM_TYPE(24, KvConfigItemBool)
KV_CONFIG_ITEM_TYPE(25, KvConfigItemJuceString)
#undef KV_CONFIG_ITEM_TYPE

// The item under the number as its own type, or null when none is registered.
template <int Number>
typename KvConfigItemType<Number>::Type* findConfigItem()
{
    // The inner call takes an argument, so it resolves to the plain findConfigItem(int) and does
    // not recurse. The cast gives null for an unregistered number and also for an item of another
    // type: were item 12 declared as an int, findConfigItem<12>() would return null although the
    // registry holds it.
    return dynamic_cast<typename KvConfigItemType<Number>::Type*>(findConfigItem(Number));
}

// The numbered configuration items with their defaults. Members are built in
// declaration order, which is the order in which the items register.
// Default of the update-check address; also used when no configuration is registered.
inline constexpr const char* DefaultUpdateCheckAddress = "https://update.kelvane.app/update/get_version.php";

// Each initialiser starts with the item's number. The numbers do not follow the declaration order
// (6 comes before 4 and 5), so moving a member changes when it registers but not how it is found.
// Numbers must be unique, since the registry keeps the first item and refuses a second one under
// the same number.
struct KvConfigItemDefinitions
{
    KvConfigItemDefinitions();

    KvConfigItemULongLong m_free_space_warning_gb{1, 10ULL};
    KvConfigItemStdString m_project_file_extension{2, ".groove"};
    KvConfigItemStdString m_preset_file_extension{3, ".preset"};
    KvConfigItemInt m_max_presets{6, 1000};
    KvConfigItemBool m_reserved_4{4, true};
    KvConfigItemInt m_playback_timer_rate_hz{5, 60};
    KvConfigItemInt m_max_sides{7, 4};
    // Only the number is given here, as with item 11; the other members pass a default along with
    // it.
    KvConfigItemGain m_gain_range_db{8};
    KvConfigItemBool m_application_shutting_down{9, false};
    KvConfigItemBool m_save_bundle_on_worker_thread{10, true};
    KvConfigItemDouble m_playback_peak_limit_db{12, 4.0};
    KvConfigItemDoubleArray m_supported_sample_rates{11};
    // The unit is part of the type: 1.0 is one millisecond, and a units::time::second_t made from
    // it holds 0.001.
    KvConfigItemMilliseconds m_analysis_block_length{16, units::time::millisecond_t(1.0)};
    KvConfigItemInt m_cluster_distance_land{17, 500};
    KvConfigItemInt m_cluster_distance_width{18, 500};
    KvConfigItemInt m_cluster_distance_depth{19, 500};
    KvConfigItemInt m_cluster_distance_velocity{20, 2000};
    // The default is fetched from the version handler when the struct is built, so a new project
    // file version is set there and not here.
    KvConfigItemProjectFileVersion m_project_file_version{
        13, KV::ProjectHandling::KvProjectFileVersionHandler::getCurrentVersion()};
    KvConfigItemUInt m_analysis_cache_file_version{14, 1U};
    KvConfigItemUInt m_groove_file_version{15, 3U};
    KvConfigItemJuceString m_crash_upload_address{21, "https://crash.kelvane.app/kv_crashlogs/kv_crash_upload.php"};
    KvConfigItemJuceString m_product_page_address{22, "https://www.kelvane.app/update/"};
    KvConfigItemBool m_automated_test_mode{23, false};
    KvConfigItemBool m_test_run_flag{24, false};
    // Where the update check asks for the newest version (a setting, so that it
    // can be pointed elsewhere, for example at a local test server).
    KvConfigItemJuceString m_update_check_address{25, DefaultUpdateCheckAddress};
};
} // namespace KV::Config

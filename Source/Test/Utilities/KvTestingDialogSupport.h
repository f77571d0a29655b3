#pragma once

#include <chrono>
#include <concepts>
#include <thread>
#include <functional>
#include <vector>

#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"
#include "UserInterface/Windows/LayoutSettings/KvTestDialogData_LayoutSettings.h"
#include "Utilities/Singleton.h"

// How the self-test drives the layout settings dialog through its values:
// every item of the layout settings is given value after value through its
// setter, each followed by a pause and, when asked, by the dialog's apply.
// The forms taking a callable instead of `apply_each` run that callable after
// every assignment; their `access` runs every read and write of the item
// (the dialog's working copy belongs to the message thread, so the test that
// drives it has them run there).
namespace KV::Test::Util
{
// Time for the application to follow one change before the next.
inline constexpr std::chrono::milliseconds pause_after_assignment{50};

// The step after every assignment of a cycle.
inline void afterAssignment(bool apply_each)
{
    std::this_thread::sleep_for(pause_after_assignment);
    if (apply_each)
        Orlisk::Lib::Util::Singleton<KV::UI::KvTestDialogData_LayoutSettings>::getInstance().apply();
}

// Runs one read or write of an item.
using AccessStep = std::function<void(const std::function<void()>&)>;

inline void accessHere(const std::function<void()>& access)
{
    access();
}

template <class Item>
void assignThroughSetter(Item& item, const typename Item::ValueType& value, const AccessStep& access = accessHere)
{
    access([&item, &value] {
        item.set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                 Orlisk::Typewrapper::ChangeSource::Setter);
    });
}

// The minimum and the nine values a tenth of the range apart, never the
// maximum. A range whose maximum is not above its minimum assigns nothing.
template <class Item, std::invocable After>
void cycleValueRange(Item& item, After&& after, const AccessStep& access = accessHere)
{
    using Value = typename Item::ValueType;
    Value minimum{};
    Value maximum{};
    access([&] {
        minimum = item.getMinimum();
        maximum = item.getMaximum();
    });
    if (!(minimum < maximum))
        return;
    const Value step = (maximum - minimum) / 10.0;
    for (Value value = minimum; value < maximum;)
    {
        assignThroughSetter(item, value, access);
        after();
        const Value next = value + step;
        // A step lost in rounding would never reach the maximum.
        if (!(value < next))
            break;
        value = next;
    }
}

// Every value of the pool as it was when the cycle began, in its order.
template <class Item, std::invocable After>
void cycleValuePool(Item& item, After&& after, const AccessStep& access = accessHere)
{
    std::vector<typename Item::ValueType> pool;
    access([&] { pool = item.getValuePool(); });
    for (const auto& value : pool)
    {
        assignThroughSetter(item, value, access);
        after();
    }
}

// False, then true.
template <class Item, std::invocable After>
void cycleSwitch(Item& item, After&& after, const AccessStep& access = accessHere)
{
    for (const bool value : {false, true})
    {
        assignThroughSetter(item, value, access);
        after();
    }
}

template <class Item>
void cycleValueRange(Item& item, bool apply_each)
{
    cycleValueRange(item, [apply_each] { afterAssignment(apply_each); });
}

template <class Item>
void cycleValuePool(Item& item, bool apply_each)
{
    cycleValuePool(item, [apply_each] { afterAssignment(apply_each); });
}

template <class Item>
void cycleSwitch(Item& item, bool apply_each)
{
    cycleSwitch(item, [apply_each] { afterAssignment(apply_each); });
}

// The first pass: lathe and pitch computer VMS80, then twenty items.
template <std::invocable After>
void cycleLayoutSettingsVMS80(KV::Data::KvLayoutSettings& layout, After&& after, const AccessStep& access = accessHere)
{
    auto& lathe = layout.m_lathe_settings;
    auto& record = layout.m_record_settings;
    auto& groove = layout.m_groove_settings;
    auto& pitch = layout.m_pitch_control_settings;
    assignThroughSetter(lathe.m_lathe_model, KV::Data::KvLatheModel::VMS80, access);
    assignThroughSetter(lathe.m_pitch_computer, KV::Data::KvPitchComputer::VMS80, access);

    cycleValueRange(lathe.m_input_sensitivity, after, access);
    cycleValuePool(lathe.m_velocity_calibration, after, access);
    cycleValueRange(lathe.m_peak_velocity, after, access);
    cycleValuePool(record.m_record_layout, after, access);
    cycleValuePool(record.m_playback_speed, after, access);
    cycleValueRange(groove.m_basic_width, after, access);
    cycleValueRange(groove.m_second_width, after, access);
    cycleValueRange(pitch.m_min_land, after, access);
    cycleValuePool(groove.m_marker_time, after, access);
    cycleValueRange(groove.m_marker_pitch, after, access);
    cycleSwitch(groove.m_marker_second_width, after, access);
    cycleSwitch(pitch.m_automation_enabled, after, access);
    cycleSwitch(pitch.m_auto_echo, after, access);
    cycleValuePool(pitch.m_min_depth_reduction, after, access);
    cycleValuePool(pitch.m_vertical_offset, after, access);
    cycleValuePool(pitch.m_lateral_offset, after, access);
    cycleSwitch(groove.m_safety_groove, after, access);
    cycleSwitch(groove.m_lead_in_second_width, after, access);
    cycleValueRange(groove.m_lead_out_pitch, after, access);
    cycleSwitch(groove.m_lead_out_second_width, after, access);
}

// The second pass: lathe VMS70 with pitch computer Pitch18, then seventeen
// items. The four diameters are left alone in both passes.
template <std::invocable After>
void cycleLayoutSettingsVMS70(KV::Data::KvLayoutSettings& layout, After&& after, const AccessStep& access = accessHere)
{
    auto& lathe = layout.m_lathe_settings;
    auto& record = layout.m_record_settings;
    auto& groove = layout.m_groove_settings;
    auto& pitch = layout.m_pitch_control_settings;
    assignThroughSetter(lathe.m_lathe_model, KV::Data::KvLatheModel::VMS70, access);
    assignThroughSetter(lathe.m_pitch_computer, KV::Data::KvPitchComputer::Pitch18, access);

    cycleValueRange(lathe.m_input_sensitivity, after, access);
    cycleValuePool(lathe.m_velocity_calibration, after, access);
    cycleValuePool(record.m_record_layout, after, access);
    cycleValuePool(record.m_playback_speed, after, access);
    cycleValueRange(groove.m_basic_width, after, access);
    cycleValueRange(pitch.m_min_land, after, access);
    cycleValuePool(groove.m_marker_time, after, access);
    cycleSwitch(groove.m_marker_second_width, after, access);
    cycleSwitch(groove.m_safety_groove, after, access);
    cycleValueRange(groove.m_marker_pitch, after, access);
    cycleValueRange(groove.m_lead_in_pitch, after, access);
    cycleValueRange(groove.m_lead_in_revolutions, after, access);
    cycleValueRange(groove.m_minimum_width, after, access);
    cycleValuePool(pitch.m_pitch_control_algorithm, after, access);
    cycleValuePool(pitch.m_pitch_control_mode, after, access);
    cycleValuePool(pitch.m_min_depth_reduction, after, access);
    cycleSwitch(pitch.m_auto_echo, after, access);
}

inline void cycleLayoutSettingsVMS80(KV::Data::KvLayoutSettings& layout, bool apply_each)
{
    cycleLayoutSettingsVMS80(layout, [apply_each] { afterAssignment(apply_each); });
}

inline void cycleLayoutSettingsVMS70(KV::Data::KvLayoutSettings& layout, bool apply_each)
{
    cycleLayoutSettingsVMS70(layout, [apply_each] { afterAssignment(apply_each); });
}
} // namespace KV::Test::Util

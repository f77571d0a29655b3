/*
 * Builds the panel of switches and number controls for the groove debugging values and keeps its
 * rows in step with the fragment switch. The constructor shows the group, fills it and then
 * registers for notifications; a reported flip of the fragment switch queues a rebuild followed by
 * a new layout. The controls work on the settings record handed in, so the panel itself holds no
 * second copy of a value.
 */
#include "UserInterface/Windows/ApplicationSettings/KvDebugSettingsComponent.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvComponentTask.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
// Sizes in pixels. The taller height makes room for the three number rows that follow the fragment
// switch.
constexpr int debug_panel_width = 400;
constexpr int debug_panel_height_with_fragment = 360;
constexpr int debug_panel_height = 250;

KvSwitchControl* makeSwitch(KV::Data::KvProjectDataType<bool>& item)
{
    // The result goes straight into the group, whose clearControls() deletes it at the next
    // rebuild, so callers must not keep the pointer.
    return new KvSwitchControl(item, true, 0);
}
} // namespace

KvDebugSettingsComponent::KvDebugSettingsComponent(KV::Data::KvDebugSettings& settings) : m_settings(settings)
{
    addAndMakeVisible(m_group);
    updateControls();
    // Registered last, so that no notification meets a panel whose rows are not built yet.
    registerForNotifications();
}

KvDebugSettingsComponent::~KvDebugSettingsComponent()
{
    // Runs before the group is destroyed, so no notification can reach a half-destroyed panel.
    unregisterFromNotifications();
}

bool KvDebugSettingsComponent::showsFragmentRows() const
{
    return m_settings.m_debug_write_groove_fragment.get();
}

void KvDebugSettingsComponent::updateControls()
{
    // The controls stamp their writes with the action current when they are built.
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);

    m_group.setGroupTitle(KV::Resources::translate(KV::Resources::TextIdDialogApplicationSettingsDebugLayoutGroup));
    // Emptied first, because each call adds the full set of rows and a second call would otherwise
    // double them.
    m_group.clearControls();
    m_group.addControl(makeSwitch(m_settings.m_debug_bypass_tracing), 0);
    m_group.addControl(makeSwitch(m_settings.m_debug_bypass_pre_processing), 0);
    m_group.addControl(makeSwitch(m_settings.m_debug_write_concentric_groove), 0);
    m_group.addControl(makeSwitch(m_settings.m_debug_write_groove_fragment), 0);
    // These rows sit in the middle of the list, above the equidistant switch, which is why a flip
    // rebuilds the whole group instead of appending to it.
    if (showsFragmentRows())
    {
        using Diameter = KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::millimeter_t>;
        using Pitch = KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::micrometer_t>;
        using Count = KvRotaryControl<KV::Data::KvSettingsIntRangeItem, int>;
        m_group.addControl(new Diameter(m_settings.m_debug_groove_start_diameter, 0, 50, 0), 0);
        m_group.addControl(new Pitch(m_settings.m_debug_groove_pitch, 1, 50, 0), 0);
        auto* count = new Count(m_settings.m_debug_groove_count, 0, 20, 100);
        count->setUnitText("revolutions (0 == auto)");
        count->resized();
        m_group.addControl(count, 0);
    }
    m_group.addControl(makeSwitch(m_settings.m_debug_equidistant_groove), 0);
}

void KvDebugSettingsComponent::resized()
{
    const float g = styleDimension(5);
    m_group.setSize(static_cast<int>(static_cast<float>(getWidth()) - 2.0f * g), 0);
    KvLayout::relative(this, m_group, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, g, g);
    // A changed size makes the framework call resized() again: a panel of 300 x 250 becomes 400 x
    // 250, and the nested pass takes the group's width from 400. That pass finds the size already
    // right, so the recursion ends there.
    setSize(debug_panel_width, showsFragmentRows() ? debug_panel_height_with_fragment : debug_panel_height);
}

void KvDebugSettingsComponent::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (notification->getDomain() != KV::Data::KvNotificationDomain::LayoutSettingsDialog)
        return;
    // Must stay in step with getNotificationRegistrations(): an id that is handled here but not
    // listed there would not be registered for.
    if (!notification->containsItem(KV::Data::ItemId::DebugWriteGrooveFragment))
    {
        if (notification->getReportUnhandled())
            KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
        return;
    }
    // The switch that reported this is still in its click handler and the
    // rebuild deletes it; the panel may be gone by the time the task runs.
    KvComponentTask::callLater<KvDebugSettingsComponent>(
        *this,
        [](KvDebugSettingsComponent& panel)
        {
            panel.updateControls();
            // updateControls() does no layout in this class, so the new height, for example 360
            // after 250, only comes with this call.
            panel.resized();
        },
        KV_SOURCE_LOCATION);
}

KV::Data::KvNotificationProfile::EntryList KvDebugSettingsComponent::getNotificationRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->enabled_ids = {KV::Data::ItemId::DebugWriteGrooveFragment};
    return {entry};
}
} // namespace KV::UI

/*
 * Shows four diameter knobs bound directly to the record settings passed in, with an OK button
 * that ends the modal window. A knob's edit arrives in projectDataItemChanged, which compares
 * neighbouring diameters from the outside in, raises an outer one that is too small and collects a
 * message for the pair. A queued task then rebuilds the knobs and shows the messages. The unit
 * system is read once, in the constructor, and selects millimetres or inches for later rebuilds.
 */
#include "UserInterface/Windows/LayoutSettings/KvAdvancedRecordControls.h"

#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvComponentTask.h"
#include "UserInterface/Controls/KvRotaryControl.h"

namespace KV::UI
{
namespace
{
using KV::Data::ItemId;
using KV::Data::KvMillimetreRangeItem;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
namespace Text = KV::Resources;

// Serves both as the registered ids and as the filter in projectDataItemChanged, so the two cannot
// drift apart.
const std::vector<ItemId>& diameterItems()
{
    static const std::vector<ItemId> items = {ItemId::LeadInStartDiameter, ItemId::LeadInEndDiameter,
                                              ItemId::AudioEndDiameter, ItemId::LockOutDiameter};
    return items;
}

// The outer diameter of a pair must not be smaller than the inner one; when
// it is, it takes the inner one's value (if its range allows). True when the
// pair was out of order.
bool keepOuterNotSmaller(KvMillimetreRangeItem& outer, const KvMillimetreRangeItem& inner)
{
    // Equal diameters count as ordered. With outer 300 and inner 302 the test fails, outer becomes
    // 302 if its range allows, and the result is true even when the range refuses the value.
    if (inner.get() <= outer.get())
        return false;
    // Written as Assignment, not Setter: projectDataItemChanged ignores that source, so the
    // correction is not taken for another user edit.
    if (outer.isValid(inner.get()))
        outer.set(inner.get(), ChangeOptions::SendNotification, ChangeSource::Assignment);
    return true;
}

// DisplayUnit changes only how a value is shown. The item stays in millimetres, so 304.8 appears
// as 12 inches.
template <class DisplayUnit>
void addDiameterControls(KvControlGroup& group, KV::Data::KvRecordSettings& settings, int decimals)
{
    using Control = KvRotaryControl<KvMillimetreRangeItem, DisplayUnit>;
    for (auto* item : {&settings.m_lead_in_start_diameter, &settings.m_lead_in_end_diameter,
                       &settings.m_audio_end_diameter, &settings.m_lock_out_diameter})
        group.addControl(new Control(*item, decimals, 55, 0), 0);
}
} // namespace

KvAdvancedRecordControls::KvAdvancedRecordControls(KV::Data::KvRecordSettings& settings) : m_record_settings(settings)
{
    using KV::ProjectHandling::AccessType;
    using KV::ProjectHandling::KvProjectDataLock;
    {
        // The block ends the lock's life before the controls are built, since only the unit flag
        // is needed from the project.
        KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Read))
            return;
        m_display_units_metric = lock.getAccess().getApplicationSettingsConst().isDisplayUnitsMetric();
    }

    addAndMakeVisible(m_ok_button);
    m_ok_button.setButtonText(Text::translate(Text::TextIdDialogButtonsOk));
    m_ok_button.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    m_ok_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable(
        [this]
        {
            // Outside a DialogWindow there is nothing to close and the click has no effect.
            if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState(1);
        });
    addAndMakeVisible(m_diameter_group);
    // The controls are built before registering, so building them cannot reach
    // projectDataItemChanged.
    updateControls();
    registerForNotifications();
}

KvAdvancedRecordControls::~KvAdvancedRecordControls()
{
    unregisterFromNotifications();
}

void KvAdvancedRecordControls::updateControls()
{
    // Must be alive while the controls are created, because they stamp their later writes with the
    // action current at that moment.
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);
    m_diameter_group.setGroupTitle(Text::translate(Text::TextIdDialogLayoutSettingsRecordDiameterGroup));
    m_diameter_group.clearControls();
    if (m_display_units_metric)
        addDiameterControls<units::length::millimeter_t>(m_diameter_group, m_record_settings, 1);
    else
        addDiameterControls<units::length::inch_t>(m_diameter_group, m_record_settings, 3);
    // New controls can change the group's height, and the button and the panel's own height follow
    // from it.
    resized();
}

void KvAdvancedRecordControls::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (!notification || notification->getDomain() != KV::Data::KvNotificationDomain::LayoutSettingsDialog ||
        notification->getSource() != ChangeSource::Setter || !notification->containsAnyItem(diameterItems()))
        return;

    // Corrected here; the warnings wait for the rebuild: a message box's
    // loop inside this notification would run queued rebuilds under the
    // control whose callback is still on the stack.
    auto& record = m_record_settings;
    // Holds addresses of text keys at namespace scope, which stay valid until the queued task
    // reads them.
    std::vector<const Text::TextKey*> messages;
    if (keepOuterNotSmaller(record.m_lead_in_start_diameter, record.m_lead_in_end_diameter))
        messages.push_back(&Text::TextIdDialogAlertLeadInStartDiameterSmallerThanProgramStartDiameterMessage);
    if (keepOuterNotSmaller(record.m_lead_in_end_diameter, record.m_audio_end_diameter))
        messages.push_back(&Text::TextIdDialogAlertProgramStartDiameterSmallerThanProgramEndDiameterMessage);
    if (keepOuterNotSmaller(record.m_audio_end_diameter, record.m_lock_out_diameter))
        messages.push_back(&Text::TextIdDialogAlertProgramEndDiameterSmallerThanLockOutDiameterMessage);

    // Queued even when no message was collected. The list is captured by value because this
    // function has returned by the time the task runs.
    KvComponentTask::callLater<KvAdvancedRecordControls>(
        *this,
        [messages](KvAdvancedRecordControls& panel)
        {
            // Rebuilt first, so the corrected diameters are already visible behind the message
            // boxes.
            panel.updateControls();
            const auto user_interaction = KvIUserInteraction::getUserInteraction();
            if (!user_interaction)
                return;
            for (const auto* message : messages)
                user_interaction->showMessageBox(2, Text::translate(Text::TextIdDialogAlertCustomDiameterWrongTitle),
                                                 Text::translate(*message),
                                                 Text::translate(Text::TextIdDialogButtonsOk));
        },
        KV_SOURCE_LOCATION);
}

KV::Data::KvNotificationProfile::EntryList KvAdvancedRecordControls::getNotificationRegistrations()
{
    // Domain, source and ids repeat the test at the top of projectDataItemChanged; change both
    // together.
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = KV::Data::KvNotificationDomain::LayoutSettingsDialog;
    entry->source = ChangeSource::Setter;
    entry->enabled_ids = diameterItems();
    return {entry};
}

void KvAdvancedRecordControls::resized()
{
    const float margin = styleDimension(5);
    KvLayout::relative(this, m_diameter_group, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, margin, margin);
    KvLayout::relative(this, m_diameter_group, KvLayout::AlignRightEdge | KvLayout::Stretch, margin, 0);
    // The button needs its size before it is aligned to the group's right edge and attached below
    // it.
    m_ok_button.setSize(static_cast<int>(styleDimension(10)), static_cast<int>(styleDimension(11)));
    KvLayout::relative(m_diameter_group, m_ok_button, KvLayout::AttachBelow | KvLayout::AlignRightEdge, 0, margin);
    // The panel sets its own height from the button's bottom edge. This calls resized again, but
    // the second pass arrives at the same height and JUCE then makes no further call.
    setSize(getWidth(), m_ok_button.getBottom() + static_cast<int>(margin));
}
} // namespace KV::UI

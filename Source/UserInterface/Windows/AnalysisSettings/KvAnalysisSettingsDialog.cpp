/*
 * Lets the user edit a private copy of the project's analysis settings through two groups of
 * controls, and writes it back on apply. Data flows from the project into the copy in
 * updateSettings(), from the copy into freshly built controls in updateControls(), and back in
 * applySettings(). Control edits return as notifications in the dialog's own domain, and each one
 * makes the buttons follow a hash comparison between copy and project. Presets and settings
 * messages trigger reloads, while a change of display units just rebuilds the controls around the
 * existing copy.
 */
#include "UserInterface/Windows/AnalysisSettings/KvAnalysisSettingsDialog.h"

#include <algorithm>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvComponentTask.h"
#include "UserInterface/Common/KvSettingsDialogAccess.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using KV::Data::ItemId;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
namespace Text = KV::Resources;

// Serves both as the list of ids registered for notifications and as the filter in
// projectDataItemChanged(). Sharing it keeps the two in step: an id added here is both delivered
// and handled.
const std::vector<ItemId>& analysisDialogItems()
{
    static const std::vector<ItemId> items = {
        ItemId::GrooveWidthWarningThreshold, ItemId::GrooveDepthWarningThreshold, ItemId::LandWidthWarningThreshold,
        ItemId::StylusVelocityWarningThreshold, ItemId::AnalysisParameter, ItemId::IssueSorting,
        ItemId::IssueLevelFilter};
    return items;
}

// The thresholds in the display units: micrometres without decimals, or mil
// with two (wider field); velocities always in cm/s.
template <class LengthUnit>
void addThresholdControls(KvControlGroup& group, KV::Data::KvAnalysisSettings& settings, int length_decimals,
                          int field_width)
{
    using Velocity = KvRotaryControl<KV::Data::KvVelocityRangeItem, units::velocity::centimeters_per_second_t>;
    using Length = KvRotaryControl<KV::Data::KvMillimetreRangeItem, LengthUnit>;
    // The velocity knob gets a fixed 0 where the length knobs get length_decimals, so a switch of
    // units changes its field width (30 to 35) but not its decimals.
    group.addControl(new Velocity(settings.m_stylus_velocity_warning_threshold, 0, field_width, 0), 0);
    group.addControl(new Length(settings.m_groove_width_warning_threshold, length_decimals, field_width, 0), 0);
    group.addControl(new Length(settings.m_groove_depth_warning_threshold, length_decimals, field_width, 0), 0);
    group.addControl(new Length(settings.m_land_width_warning_threshold, length_decimals, field_width, 0), 0);
}
} // namespace

KvAnalysisSettingsDialog::KvAnalysisSettingsDialog() : KvSettingsEditDialog(KvDialogId::AnalysisSettings)
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAnalysisSettingsDialog::handleMessageCloseDialog);
    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvAnalysisSettingsDialog::handleMessageApplicationSettingsChanged);
    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvAnalysisSettingsDialog::handleMessageAnalysisSettingsChanged);
    // The copy and the unit flag are read before updateControls() uses them. If the project is
    // busy, the controls start from the defaults, metric included, until the retry gets through.
    updateSettings();

    // The buttons are added first because updateControls() ends by setting their state and laying
    // them out.
    addEditButtons();
    addAndMakeVisible(m_filter_group);
    addAndMakeVisible(m_threshold_group);
    updateControls();
    // Registered last, so the dialog isn't yet listening while its own controls are being built.
    registerForNotifications();
}

KvAnalysisSettingsDialog::~KvAnalysisSettingsDialog()
{
    // Both sources of callbacks are cut off before the copy and the control groups are destroyed.
    unregisterFromNotifications();
    stopListening();
}

bool KvAnalysisSettingsDialog::updateSettings()
{
    // Rewriting the copy must not look like an edit of the user.
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::AnalysisSettingsDialog_General);
    // Settings and unit flag are taken in one access, so they belong to the same state of the
    // project. The lambda captures this and writes straight into the members.
    const bool read = KvSettingsDialogAccess::read(
        [this](const auto& access)
        {
            m_settings = access.getProjectSettingsConst().m_analysis_settings;
            m_is_metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
        });
    if (!read)
        m_busy_retry.retryLater(KV_SOURCE_LOCATION, [this] { reloadSettings(); });
    return read;
}

void KvAnalysisSettingsDialog::updateControls()
{
    // The controls stamp their writes with the action current when they are
    // built: that is how the dialog hears its own edits.
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::AnalysisSettingsDialog_General);

    m_filter_group.setGroupTitle(Text::translate(Text::TextIdDialogAnalysisSettingsFilterGroup));
    // This method runs again after reloads and unit changes; without clearing, each run would add
    // a second set of controls.
    m_filter_group.clearControls();
    m_filter_group.addControl(new KvDropdownControl<decltype(m_settings.m_issue_sorting)>(m_settings.m_issue_sorting),
                              0);
    m_filter_group.addControl(
        new KvDropdownControl<decltype(m_settings.m_issue_level_filter)>(m_settings.m_issue_level_filter), 0);

    m_threshold_group.setGroupTitle(Text::translate(Text::TextIdDialogAnalysisSettingsThresholdGroup));
    m_threshold_group.clearControls();
    // The unit is a template argument of the knob type, so a knob can't switch units once built.
    // That is why a change of display units rebuilds the group: metric uses no decimals and a
    // field width of 30, mil two decimals and 35.
    if (m_is_metric)
        addThresholdControls<units::length::micrometer_t>(m_threshold_group, m_settings, 0, 30);
    else
        addThresholdControls<units::length::mil_t>(m_threshold_group, m_settings, 2, 35);

    // The copy may still hold edits (display units switched, an answer of
    // Cancel): the buttons show what the hashes say, never "applied".
    updateButtonStates();
    // The groups have new contents, so they are placed again and the dialog's height is fitted to
    // them.
    resized();
}

// Has three outcomes: true or false for a comparison that took place, and nullopt when the project
// couldn't be read. Callers must keep nullopt apart from false, or a busy project would look like
// one without pending edits.
std::optional<bool> KvAnalysisSettingsDialog::differsFromProject()
{
    std::size_t project_hash = 0;
    if (!KvSettingsDialogAccess::read([&project_hash](const auto& access)
                                      { project_hash = access.getProjectSettingsConst().m_analysis_settings.getHash(); }))
        return std::nullopt;
    // The copy is private to the dialog, so its hash is taken after the project access has ended.
    return project_hash != m_settings.getHash();
}

void KvAnalysisSettingsDialog::updateButtonStates()
{
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    // Tests whether there is an answer, not what it says: an optional holding false still enters
    // and switches the buttons off, while nullopt leaves them alone.
    if (const auto differs = differsFromProject())
        showEdited(*differs, *differs);
}

void KvAnalysisSettingsDialog::closingUnedited()
{
    // Sets the unedited state directly instead of comparing hashes, so it also works while the
    // project is busy.
    showEdited(false, false);
}

bool KvAnalysisSettingsDialog::applySettings()
{
    // Constructed without locking; tryWrite() below makes the attempt, which lets a busy project
    // be answered with false instead of a wait.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Busy: the copy keeps the edits and the user is told.
    if (!KvSettingsDialogAccess::tryWrite(lock))
        return false;
    {
        // The write is marked as a change of project data, not as an edit in this dialog, whose
        // own action is used when the copy and the controls are set up. The scope ends the marking
        // before the lock is released.
        KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::ProjectData_General);
        lock.getAccess().getProjectSettings().m_analysis_settings.assignFrom(
            m_settings, KV::Data::SettingsChangeOrigin::SettingsDialog);
    }
    lock.unlock(AccessType::Write);
    // Copy and project have just been made equal, so the buttons are reset without another read,
    // which might find the project busy.
    showEdited(false, false);
    return true;
}

void KvAnalysisSettingsDialog::resized()
{
    const float margin = styleDimension(5);
    const float group_gap = styleDimension(6);
    const float button_gap = styleDimension(7);
    const int button_width = static_cast<int>(styleDimension(10));
    const int button_height = static_cast<int>(styleDimension(11));
    const int width = getWidth();

    // Works from top to bottom, each part placed against the one before: filter group, threshold
    // group, Ok, then Apply and Close leftwards from Ok. A part moved ahead of its anchor would be
    // placed by an outdated position.
    m_filter_group.setSize(static_cast<int>(static_cast<float>(width) - 2.0f * margin), 0);
    KvLayout::relative(this, m_filter_group, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, margin, margin);
    m_threshold_group.setSize(static_cast<int>(static_cast<float>(width) - 2.0f * margin), 0);
    KvLayout::relative(m_filter_group, m_threshold_group, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0,
                       group_gap);
    m_ok_button.setSize(button_width, button_height);
    KvLayout::relative(m_threshold_group, m_ok_button, KvLayout::AttachBelow | KvLayout::AlignRightEdge, 0, margin);
    // EqualSize hands on the size given to Ok, so that is the one button sized explicitly.
    KvLayout::relative(m_ok_button, m_apply_button, KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge,
                       button_gap, 0);
    KvLayout::relative(m_apply_button, m_close_button,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, button_gap, 0);
    // Changes the dialog's own height from within resized(), which makes JUCE call resized()
    // again. With the Apply button ending at 412 and a margin of 10 the height becomes 422; the
    // second pass yields 422 again, so nothing changes and the recursion stops. The layout above
    // must therefore not depend on getHeight().
    setBounds(getX(), getY(), width, m_apply_button.getBottom() + static_cast<int>(margin));
}

void KvAnalysisSettingsDialog::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    const auto domain = notification->getDomain();
    if (domain == KV::Data::KvNotificationDomain::Preset)
    {
        // A preset wrote the settings, possibly on another thread: the copy
        // is reloaded and the controls rebuilt on the message thread, and
        // not at all once the dialog is gone.
        KvComponentTask::callLater<KvAnalysisSettingsDialog>(
            *this,
            [](KvAnalysisSettingsDialog& dialog) { dialog.reloadSettings(); },
            KV_SOURCE_LOCATION);
        return;
    }
    if (domain != KV::Data::KvNotificationDomain::AnalysisSettingsDialog)
        return;
    const auto* item = dynamic_cast<const KV::Data::KvNotificationData_Item*>(notification.get());
    // A notification of another type in this domain names no item, so there is nothing to look up.
    if (item == nullptr)
        return;
    const auto& known = analysisDialogItems();
    if (std::find(known.begin(), known.end(), item->getItemId()) != known.end())
    {
        // The edit has already reached the copy, leaving just the comparison to do. A threshold
        // turned from 40 to 45 enables Apply; turned back to 40, the hashes match again and it is
        // disabled.
        updateButtonStates();
        return;
    }
    // An id outside the list is a programming error, but it asserts just for notifications that
    // ask for unhandled ones to be reported.
    if (notification->getReportUnhandled())
        KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
}

KV::Data::KvNotificationProfile::EntryList KvAnalysisSettingsDialog::getNotificationRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = KV::Data::KvNotificationDomain::AnalysisSettingsDialog;
    entry->enabled_ids = analysisDialogItems();
    return {entry};
}

void KvAnalysisSettingsDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    if (message.getPayload().get<0>() == m_dialog_id)
        hideDialogWindow();
}

void KvAnalysisSettingsDialog::handleMessageApplicationSettingsChanged(const MessageApplicationSettingsChanged&)
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // When busy, the knobs keep their present units.
    if (!lock.tryLock(AccessType::Read))
        return;
    m_is_metric = lock.getAccess().getApplicationSettingsConst().isDisplayUnitsMetric();
    // Released before updateControls(), which reads the project again through its own access to
    // compare the hashes.
    lock.unlock(AccessType::Read);
    // The copy keeps pending edits; only the units of the knobs change.
    updateControls();
}

void KvAnalysisSettingsDialog::handleMessageAnalysisSettingsChanged(const MessageAnalysisSettingsChanged&)
{
    // Takes the same full reload as a preset change, unlike the unit change above, which leaves
    // the copy alone.
    reloadSettings();
}
} // namespace KV::UI

/*
 * Edits private copies of the project's layout and debug settings and writes them back in
 * applySettings. updateSettings fills the copies and hashes them, and updateControls builds the
 * controls on top of them. An edit comes back through projectDataItemChanged, which mirrors
 * pitches between units and queues another updateControls. The button states come from comparing
 * the copies with the stored hashes. The pitch computer and two lines-per-inch pitches are held in
 * items beside the copy, so they must be kept in step with it or merged into it explicitly.
 */
#include "UserInterface/Windows/LayoutSettings/KvLayoutSettingsDialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Common/KvComponentTask.h"
#include "UserInterface/Common/KvDialogs.h"
#include "UserInterface/Common/KvSettingsDialogAccess.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Common/KvWindowContentSize.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "UserInterface/Controls/KvSteppedRotaryControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Windows/ApplicationSettings/KvDebugSettingsComponent.h"
#include "UserInterface/Windows/LayoutSettings/KvAdvancedRecordControls.h"
#include "UserInterface/Windows/LayoutSettings/KvTestDialogData_LayoutSettings.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/Singleton.h"

namespace KV::UI
{
namespace
{
using KV::Data::ItemId;
using Group = KV::Data::KvLayoutSettingsGroup;
using Places = KV::Data::KvLayoutSettingsPlaces;
using KV::Data::KvLatheModel;
using KV::Data::KvLatheSettings;
using KV::Data::KvPitchComputer;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
namespace Text = KV::Resources;
using Micrometre = units::length::micrometer_t;
using Mil = units::length::mil_t;
using Millimetre = units::length::millimeter_t;
using Second = units::time::second_t;
using Decibel = units::KV::level::pseudo_dB_t;

constexpr int switch_state_offset = 28;
constexpr int pitch_control_row_height = 40;

// Every item the dialog's controls and its Custom Record Layout window edit.
const std::vector<ItemId>& layoutDialogItems()
{
    // Used for the registration and for the filter in projectDataItemChanged. An item missing here
    // could be edited without the rebuild and the button update that follow an edit.
    static const std::vector<ItemId> items = {
        ItemId::LatheModel,          ItemId::PitchComputer,       ItemId::InputSensitivity,
        ItemId::VelocityCalibration, ItemId::PeakVelocity,        ItemId::AutomationEnabled,
        ItemId::MinLand,             ItemId::MinDepthReduction,   ItemId::VerticalOffset,
        ItemId::LateralOffset,       ItemId::AutoEcho,            ItemId::PitchControlAlgorithm,
        ItemId::PitchControlMode,    ItemId::RecordLayout,        ItemId::PlaybackSpeed,
        ItemId::LeadInStartDiameter, ItemId::LeadInEndDiameter,   ItemId::AudioEndDiameter,
        ItemId::LockOutDiameter,     ItemId::BasicWidth,          ItemId::SecondWidth,
        ItemId::MinimumWidth,        ItemId::SafetyGroove,        ItemId::LeadInPitch,
        ItemId::LeadInSecondWidth,   ItemId::LeadInRevolutions,   ItemId::MarkerPitch,
        ItemId::MarkerTime,          ItemId::MarkerSecondWidth,   ItemId::LeadOutPitch,
        ItemId::LeadOutSecondWidth};
    return items;
}

const std::vector<KvPitchComputer>& allPitchComputers()
{
    // The order matters: narrowPitchComputers fills its pool in this order and falls back to the
    // first entry, so the earliest supported computer listed here is the replacement.
    static const std::vector<KvPitchComputer> computers = {
        KvPitchComputer::VMS80, KvPitchComputer::Pitch18, KvPitchComputer::VMS70,     KvPitchComputer::Zuma,
        KvPitchComputer::DJR,   KvPitchComputer::Vantrel, KvPitchComputer::ComingSoon};
    return computers;
}

// Decides whether a lathe model can be picked. A model without a supported computer stays in the
// dropdown but is disabled.
bool hasSupportedPitchComputer(KvLatheModel model)
{
    const auto& all = allPitchComputers();
    return std::any_of(all.begin(), all.end(),
                       [model](KvPitchComputer computer) { return KvLatheSettings::isSupportedPair(model, computer); });
}

// A pitch in millimetres as lines per inch and back (25.4 / x both ways).
double linesPerInch(double millimetres)
{
    // 5/127 is 1/25.4, so 0.254 mm gives 1 / 0.01 = 100 lines per inch. The pitch must not be 0,
    // since it ends up in the divisor.
    return 1.0 / (millimetres * 5.0 / 127.0);
}
double millimetresOfPitch(double lines_per_inch)
{
    // The inverse: 100 lines per inch gives 0.01 * 25.4 = 0.254 mm.
    return (1.0 / lines_per_inch) * 127.0 / 5.0;
}

std::size_t debugHash(const KV::Data::KvDebugSettings& s)
{
    // Each debug field has to be listed here by hand. A field left out could be changed without
    // the dialog counting as edited.
    return KV::Data::ValueHash::combined(s.m_debug_bypass_tracing, s.m_debug_bypass_pre_processing,
                                         s.m_debug_write_concentric_groove, s.m_debug_write_groove_fragment,
                                         s.m_debug_groove_start_diameter, s.m_debug_groove_pitch,
                                         s.m_debug_groove_count, s.m_debug_equidistant_groove);
}

// What tells the dialog's copy from the project's settings: their hash, and
// the lead-in time, which the hash leaves out but the dialog edits.
std::size_t editedHash(const KV::Data::KvLayoutSettings& s)
{
    // The stored baseline, the copy and the project must all be hashed through this function, or
    // they would differ without an edit.
    return KV::Data::ValueHash::combined(s.getHash(), s.m_groove_settings.m_lead_in_revolutions);
}

void setLinesPerInchRange(KvLayoutSettingsDialog::LinesPerInchItem& lpi, const KV::Data::KvMillimetreRangeItem& pitch)
{
    // The limits swap places because a wide pitch means few lines: 0.127 to 2.54 mm becomes 10 to
    // 200 lines per inch, with the maximum pitch supplying the lower end.
    KV::Data::setUnitRange(lpi, KV::Data::KvUnitSystemRange{linesPerInch(pitch.getMaximum().value()),
                                                            linesPerInch(pitch.getMinimum().value()),
                                                            linesPerInch(pitch.getDefault().value())});
}

// A rotary control whose unit label shows a text of its own, as wide as the
// text.
template <class Item, class DisplayUnit>
juce::Component* rotaryWithUnitText(Item& item, int decimals, const juce::String& text, const juce::Font& font)
{
    // The label width is measured from the translated text, so a longer translation gets more
    // room.
    auto* control = new KvRotaryControl<Item, DisplayUnit>(item, decimals, 0, font.getStringWidth(text));
    control->setUnitText(text);
    return control;
}
} // namespace

// The order of the steps counts: ranges before loading, loading before building controls, and
// registration last.
KvLayoutSettingsDialog::KvLayoutSettingsDialog() : KvSettingsEditDialog(KvDialogId::LayoutSettings)
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvLayoutSettingsDialog::handleMessageCloseDialog);
    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvLayoutSettingsDialog::handleMessageApplicationSettingsChanged);
    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvLayoutSettingsDialog::handleMessageLayoutSettingsChanged);
    // A shared singleton is pointed at this dialog's copy and at its apply function. Both are
    // valid only while the dialog lives, so the destructor takes them back.
    auto& hook = Orlisk::Lib::Util::Singleton<KvTestDialogData_LayoutSettings>::getInstance();
    hook.m_layout_settings = &m_layout_settings;
    hook.m_apply_function = [this] { applySettings(); };

    const auto& groove = m_layout_settings.m_groove_settings;
    // mirrorLinesPerInch drops values outside the target's range, so the ranges have to be in
    // place before updateSettings mirrors the loaded pitches.
    setLinesPerInchRange(m_marker_pitch_lpi, groove.m_marker_pitch);
    setLinesPerInchRange(m_lead_out_pitch_lpi, groove.m_lead_out_pitch);
    // A one-entry pool to start with; narrowPitchComputers replaces it when the pitch computer's
    // control is made.
    m_pitch_computer.setValuePool({KvPitchComputer::VMS80}, KvPitchComputer::VMS80);

    // The result is not needed here. If the project is busy, a retry is already queued and the
    // dialog is built from what the copies hold until then.
    updateSettings();

    for (auto* group : {&m_lathe_group, &m_calibration_group, &m_record_group, &m_groove_group,
                        &m_pitch_control_group, &m_lead_in_group, &m_lead_out_group, &m_marker_group,
                        &m_advanced_group})
        addAndMakeVisible(group);
    m_record_group.setHorizontalLayout(true);

    namespace EH = KV::ErrorHandling;
    addEditButtons();
    addAndMakeVisible(m_debug_settings_button);
    m_debug_settings_button.setButtonText(Text::translate(Text::TextIdDialogLayoutSettingsDebugSettings));
    m_debug_settings_button.onClick = EH::KvTryCatchWrappedCallable([this] { showDebugSettings(); });
    addAndMakeVisible(m_help_button);
    m_help_button.setButtonText(Text::translate(Text::TextIdDialogButtonsHelp));
    m_help_button.onClick = EH::KvTryCatchWrappedCallable(
        [this]
        {
            // Without a dialogs interface the help button does nothing.
            if (auto* dialogs = InterfaceManager().getInterface<KvIDialogs>())
                dialogs->showHelp(this, "project-settings");
        });

    updateControls();
    // Comes after the first updateControls, so only changes made once the dialog is built are
    // reported.
    registerForNotifications();
}

KvLayoutSettingsDialog::~KvLayoutSettingsDialog()
{
    auto& hook = Orlisk::Lib::Util::Singleton<KvTestDialogData_LayoutSettings>::getInstance();
    // Another dialog may have put its own copy into the singleton since then; in that case its
    // entries are left alone.
    if (hook.m_layout_settings == &m_layout_settings)
    {
        hook.m_layout_settings = nullptr;
        hook.m_apply_function = nullptr;
    }
    // Notifications and messages are cut off before the members they would reach are destroyed.
    unregisterFromNotifications();
    stopListening();
    // A secondary window still open edits the copies that go now.
    delete m_secondary_window.getComponent();
}

// Reloads the copies and takes new baselines, dropping edits not yet applied. Returns false, with
// a retry queued, when the project cannot be read.
bool KvLayoutSettingsDialog::updateSettings()
{
    // Lives until the function returns, so the copying and also the mirroring of pitches below run
    // with propagation inhibited.
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);
    const bool read = KvSettingsDialogAccess::read(
        [this](const auto& access)
        {
            m_layout_settings = access.getProjectSettingsConst().m_layout_settings;
            m_debug_settings = access.getProjectSettingsConst().m_debug_settings;
            m_display_metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
        });
    if (!read)
    {
        // The retry goes through reloadSettings. The copies, hashes and flags keep their earlier
        // values until it runs.
        m_busy_retry.retryLater(KV_SOURCE_LOCATION, [this] { reloadSettings(); });
        return false;
    }
    auto& groove = m_layout_settings.m_groove_settings;
    // Passes true whatever the display units: the copied millimetre pitch is the source here, and
    // the lines-per-inch items still hold values from before the load.
    mirrorLinesPerInch(true, groove.m_marker_pitch, m_marker_pitch_lpi);
    mirrorLinesPerInch(true, groove.m_lead_out_pitch, m_lead_out_pitch_lpi);
    const auto& lathe = m_layout_settings.m_lathe_settings;
    // Remembered so that narrowPitchComputers can show such a pair unchanged. The flag falls as
    // soon as the user picks a model or a computer.
    m_unsupported_pair_loaded = !KvLatheSettings::isSupportedPair(lathe.m_lathe_model.get(), lathe.m_pitch_computer.get());
    // From here on these hashes stand for the unedited state that updateButtonStates compares
    // with.
    m_settings_hash = editedHash(m_layout_settings);
    m_debug_settings_hash = debugHash(m_debug_settings);
    return true;
}

// Copies one pitch from its millimetre item to its lines-per-inch twin or back. The flag names the
// direction, and the item on the other side is the source.
void KvLayoutSettingsDialog::mirrorLinesPerInch(bool to_lines_per_inch, KV::Data::KvMillimetreRangeItem& pitch,
                                                LinesPerInchItem& lpi)
{
    // A converted value outside the target's range is not stored.
    if (to_lines_per_inch)
    {
        const units::KV::pitch::lines_per_inch_t value(linesPerInch(pitch.get().value()));
        // A refused value leaves the twin as it was. With a range of 10 to 200, a pitch of 0.1 mm
        // converts to 254 and is dropped.
        if (lpi.isValid(value))
            lpi.set(value, ChangeOptions::SendNotification, ChangeSource::Setter);
        return;
    }
    const units::length::millimeter_t value(millimetresOfPitch(lpi.get().value()));
    // Assignment as the source keeps this write from passing for a user edit in
    // projectDataItemChanged, which accepts Setter only.
    if (pitch.isValid(value))
        pitch.set(value, ChangeOptions::SendNotification, ChangeSource::Assignment);
}

// The lathe model alone decides this. The answer steers the knobs' units, the direction of
// mirroring and the arrangement in resized, which must agree with each other.
bool KvLayoutSettingsDialog::isFullGrooveSet() const
{
    return Places::hasFullGrooveSet(m_layout_settings.m_lathe_settings.m_lathe_model.get());
}

bool KvLayoutSettingsDialog::isPairSupported() const
{
    // Pairs the copy's lathe model with the dialog's own pitch computer item, since that is the
    // one the dropdown edits.
    return KvLatheSettings::isSupportedPair(m_layout_settings.m_lathe_settings.m_lathe_model.get(),
                                            m_pitch_computer.get());
}

// Rebuilds the list of pitch computers for the current lathe model and makes sure that the
// selected value is in it.
void KvLayoutSettingsDialog::narrowPitchComputers()
{
    const auto& lathe = m_layout_settings.m_lathe_settings;
    const auto model = lathe.m_lathe_model.get();
    std::vector<KvPitchComputer> pool;
    for (auto computer : allPitchComputers())
        if (KvLatheSettings::isSupportedPair(model, computer))
            pool.push_back(computer);
    KvPitchComputer value = m_pitch_computer.get();
    if (m_unsupported_pair_loaded || pool.empty())
    {
        // Shown as loaded, never exchanged behind the user's back.
        value = lathe.m_pitch_computer.get();
        // The loaded computer is added to the list if needed, because the item could not hold a
        // value outside its pool. The dropdown then shows it as a disabled entry.
        if (std::find(pool.begin(), pool.end(), value) == pool.end())
            pool.push_back(value);
    }
    else if (std::find(pool.begin(), pool.end(), value) == pool.end())
        value = pool.front();
    // A choice the new model still supports is kept. Otherwise the first supported one takes over:
    // with a pool of DJR and Vantrel, a former VMS80 becomes DJR.
    m_pitch_computer.setValuePool(pool, value);
    // Set without a notification, because this runs while updateControls is building and must not
    // ask for another rebuild.
    if (m_pitch_computer.isValid(value))
        m_pitch_computer.set(value, ChangeOptions::None, ChangeSource::Assignment);
}

// Throws away the controls and builds them anew from the copies. After an edit it is reached
// through a queued task, since the edited control may be among those cleared.
void KvLayoutSettingsDialog::updateControls()
{
    // The controls stamp their writes with the action current when they are
    // built: that is how the dialog hears its own edits.
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);
    // The pitches' ranges depend on the unit system the copy was made in.
    setLinesPerInchRange(m_marker_pitch_lpi, m_layout_settings.m_groove_settings.m_marker_pitch);
    setLinesPerInchRange(m_lead_out_pitch_lpi, m_layout_settings.m_groove_settings.m_lead_out_pitch);

    // The places shown depend on the settings themselves, so one edit can add or remove controls
    // in other groups. That is why all groups are rebuilt and not just the edited one.
    for (const auto group : KV::Enum::values<Group>())
    {
        // The record diameters have a window of their own.
        if (Places::parentOf(group))
            continue;
        auto& controls = controlGroup(group);
        controls.setGroupTitle(Text::translate(Places::titleOf(group)));
        controls.clearControls();
        for (const auto& place : Places::shownIn(group, m_layout_settings))
            controls.addControl(makeControl(place), group == Group::PitchControl ? pitch_control_row_height : 0);
    }
    // Has to follow the loop: making the pitch computer's control may have replaced the selected
    // computer, and the hint must judge the final pair.
    if (!isPairSupported())
    {
        auto* hint = new juce::Label({}, Text::translate(Text::TextIdDialogLayoutSettingsUnsupportedPair));
        hint->setFont(styleFont(3));
        hint->setColour(juce::Label::textColourId, juce::Colour(0xffe05050));
        m_lathe_group.addControl(hint, 0);
    }

    // The copies may still hold edits (display units switched, a question
    // answered with Cancel): the buttons show what the hashes say.
    updateButtonStates();
    // The groups' heights follow from their new controls, so the positions are worked out again.
    resized();
}

// Maps a settings group to its place on screen. CustomRecordLayout shares the record group,
// although updateControls skips groups that have a parent.
KvControlGroup& KvLayoutSettingsDialog::controlGroup(KV::Data::KvLayoutSettingsGroup group)
{
    switch (group)
    {
    case Group::Lathe:
        return m_lathe_group;
    case Group::Calibration:
        return m_calibration_group;
    case Group::Record:
    case Group::CustomRecordLayout:
        return m_record_group;
    case Group::Groove:
        return m_groove_group;
    case Group::LeadIn:
        return m_lead_in_group;
    case Group::Marker:
        return m_marker_group;
    case Group::LeadOut:
        return m_lead_out_group;
    case Group::PitchControl:
        return m_pitch_control_group;
    case Group::Advanced:
        return m_advanced_group;
    }
    // A negated string literal is false, so the assertion fails and carries the text with it. The
    // return still gives the caller a valid reference.
    KV_ASSERT(!"Unknown layout settings group");
    return m_advanced_group;
}

// Creates the control for one place and binds it to the item it edits. Cases that return directly
// are finished; those that break leave a rotary row whose label is set at the end.
juce::Component* KvLayoutSettingsDialog::makeControl(const KV::Data::KvLayoutSettingsPlaces::Place& place)
{
    auto& lathe = m_layout_settings.m_lathe_settings;
    auto& pitch = m_layout_settings.m_pitch_control_settings;
    auto& record = m_layout_settings.m_record_settings;
    auto& groove = m_layout_settings.m_groove_settings;
    using Width = KV::Data::KvMillimetreRangeItem;
    using Lpi = units::KV::pitch::lines_per_inch_t;
    // The reduced groove set is metric whatever the display units.
    const bool imperial = !m_display_metric && isFullGrooveSet();
    // Both variants edit the same millimetre item: 0.127 mm shows as 5 mil or as 127 micrometres.
    auto width = [imperial](Width& item) -> KvRotaryRow*
    {
        if (imperial)
            return new KvRotaryControl<Width, Mil>(item, 2, 0, 0);
        return new KvRotaryControl<Width, Micrometre>(item, 0, 0, 0);
    };
    // Here the variants edit different items. The imperial knob writes the lines-per-inch twin,
    // and the millimetre pitch that gets saved follows only through the mirroring in
    // projectDataItemChanged.
    auto pitchOf = [imperial](Width& item, LinesPerInchItem& lpi) -> KvRotaryRow*
    {
        if (imperial)
            return new KvRotaryControl<LinesPerInchItem, Lpi>(lpi, 1, 0, 0);
        return new KvRotaryControl<Width, Millimetre>(item, 1, 0, 0);
    };

    KvRotaryRow* row = nullptr;
    switch (place.item)
    {
    case ItemId::LatheModel:
    {
        auto* control = new KvDropdownControl<decltype(lathe.m_lathe_model)>(lathe.m_lathe_model);
        const auto& models = lathe.m_lathe_model.getValuePool();
        // Item ids are the pool index plus 1, because JUCE keeps id 0 for no selection. Pool entry
        // 0 is therefore item 1.
        for (std::size_t i = 0; i < models.size(); ++i)
            control->comboBox().setItemEnabled(static_cast<int>(i) + 1, hasSupportedPitchComputer(models[i]));
        return control;
    }
    case ItemId::PitchComputer:
    {
        // Must run before the dropdown is created, which takes its entries from the pool as it is
        // then.
        narrowPitchComputers();
        auto* control = new KvDropdownControl<decltype(m_pitch_computer)>(m_pitch_computer);
        const auto& computers = m_pitch_computer.getValuePool();
        for (std::size_t i = 0; i < computers.size(); ++i)
            control->comboBox().setItemEnabled(static_cast<int>(i) + 1,
                                               KvLatheSettings::isSupportedPair(lathe.m_lathe_model.get(), computers[i]));
        return control;
    }
    case ItemId::InputSensitivity:
        return rotaryWithUnitText<decltype(lathe.m_input_sensitivity), Decibel>(
            lathe.m_input_sensitivity, 1, Text::translate(Text::TextIdDialogLayoutSettingsInputSensitivityUnit),
            styleFont(3));
    case ItemId::VelocityCalibration:
        return new KvRadioControl<decltype(lathe.m_velocity_calibration)>(lathe.m_velocity_calibration, 0);
    case ItemId::PeakVelocity:
        return rotaryWithUnitText<decltype(lathe.m_peak_velocity), units::velocity::centimeters_per_second_t>(
            lathe.m_peak_velocity, 2, Text::translate(Text::TextIdDialogLayoutSettingsPeakVelocityUnit), styleFont(3));
    case ItemId::RecordLayout:
    {
        auto* control = new KvSegmentedControl<decltype(record.m_record_layout)>(record.m_record_layout, 0);
        // The extra button opens the diameter window, so it is offered only while the current
        // settings have custom layout places to show.
        if (!Places::shownIn(Group::CustomRecordLayout, m_layout_settings).empty())
            control->setExtraButtonCallback([this] { showCustomRecordLayout(); });
        return control;
    }
    case ItemId::PlaybackSpeed:
        return new KvSegmentedControl<decltype(record.m_playback_speed)>(record.m_playback_speed, 0);
    case ItemId::BasicWidth:
        row = width(groove.m_basic_width);
        break;
    case ItemId::SecondWidth:
        row = width(groove.m_second_width);
        break;
    case ItemId::MinLand:
        row = width(pitch.m_min_land);
        break;
    case ItemId::MarkerTime:
        row = new KvSteppedRotaryControl<decltype(groove.m_marker_time), Second>(groove.m_marker_time, 1, 0, 0);
        break;
    case ItemId::MarkerPitch:
        row = pitchOf(groove.m_marker_pitch, m_marker_pitch_lpi);
        break;
    case ItemId::LeadOutPitch:
        row = pitchOf(groove.m_lead_out_pitch, m_lead_out_pitch_lpi);
        break;
    case ItemId::LeadInPitch:
        row = new KvRotaryControl<Width, Millimetre>(groove.m_lead_in_pitch, 1, 0, 0);
        break;
    case ItemId::LeadInRevolutions:
        row = new KvRotaryControl<decltype(groove.m_lead_in_revolutions), units::KV::count::revolutions_t>(
            groove.m_lead_in_revolutions, 1, 0, 0);
        break;
    case ItemId::MinDepthReduction:
        row = new KvSteppedRotaryControl<decltype(pitch.m_min_depth_reduction), Micrometre>(pitch.m_min_depth_reduction,
                                                                                             0, 0, 0);
        break;
    case ItemId::VerticalOffset:
        row = new KvSteppedRotaryControl<decltype(pitch.m_vertical_offset), Decibel>(pitch.m_vertical_offset, 1, 0, 0);
        break;
    case ItemId::LateralOffset:
        row = new KvSteppedRotaryControl<decltype(pitch.m_lateral_offset), Decibel>(pitch.m_lateral_offset, 1, 0, 0);
        break;
    case ItemId::SafetyGroove:
        return new KvSwitchControl(groove.m_safety_groove, true, switch_state_offset);
    case ItemId::LeadInSecondWidth:
        return new KvSwitchControl(groove.m_lead_in_second_width, true, switch_state_offset);
    case ItemId::MarkerSecondWidth:
        return new KvSwitchControl(groove.m_marker_second_width, true, switch_state_offset);
    case ItemId::LeadOutSecondWidth:
        return new KvSwitchControl(groove.m_lead_out_second_width, true, switch_state_offset);
    case ItemId::AutomationEnabled:
        return new KvSwitchControl(pitch.m_automation_enabled, true, switch_state_offset);
    // An item without a case trips the assertion, and a plain label with its name keeps the result
    // a usable component.
    default:
        KV_ASSERT(!"A layout setting without a control");
        return new juce::Label({}, Text::translateEnum(place.item));
    }
    // Each case that breaks has assigned row, so it is not null here. A place without a label
    // keeps the name the control gave itself.
    if (place.label != nullptr)
        row->nameLabel().setText(Text::translate(*place.label), juce::dontSendNotification);
    return row;
}

void KvLayoutSettingsDialog::updateButtonStates()
{
    // The pitch computer is compared separately because the user's choice stays outside the copy
    // and so does not show in its hash. Setting a value back to what was loaded makes the dialog
    // unedited again.
    const bool edited = editedHash(m_layout_settings) != m_settings_hash ||
                        debugHash(m_debug_settings) != m_debug_settings_hash ||
                        m_pitch_computer.get() != m_layout_settings.m_lathe_settings.m_pitch_computer.get();
    // The second flag also demands a supported pair, in line with applySettings, which refuses the
    // others.
    showEdited(edited, edited && isPairSupported());
}

// Writes the edits into the project. Returns false, leaving the copies untouched, for an
// unsupported pair or a busy project.
bool KvLayoutSettingsDialog::applySettings()
{
    // A pair the groove layout cannot run is never written.
    if (!isPairSupported())
        return false;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Busy: the copies keep the edits and the user is told.
    if (!KvSettingsDialogAccess::tryWrite(lock))
        return false;
    {
        // These writes land in the project, so they carry the general project action instead of
        // the dialog's own.
        KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::ProjectData_General);
        // The chosen pitch computer is merged into a temporary copy, so m_layout_settings itself
        // is not changed by applying.
        KV::Data::KvLayoutSettings copy(m_layout_settings);
        {
            // Covers only the preparation of the temporary copy. It ends with this block, so the
            // assignment to the project below propagates normally.
            KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
                KV::Data::InhibitionType::CurrentThread,
                KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
            auto& target = copy.m_lathe_settings.m_pitch_computer;
            // Flags and pool go first, so that the value is a member of the pool when it is set.
            target.setFlags(m_pitch_computer.getFlags());
            target.setValuePool(m_pitch_computer.getValuePool(), m_pitch_computer.getDefault());
            target.set(m_pitch_computer.get(), ChangeOptions::None, ChangeSource::Assignment);
        }
        auto& project = lock.getAccess().getProjectSettings();
        project.m_layout_settings.assignFrom(copy, KV::Data::SettingsChangeOrigin::SettingsDialog);
        project.m_debug_settings = m_debug_settings;
    }
    // The project is released before the buttons are updated, which needs only the dialog.
    lock.unlock(AccessType::Write);
    showEdited(false, false);
    return true;
}

// Compares with the project as it is now, not with the hashes stored at loading, so changes made
// elsewhere count as well. An empty result means the project could not be read, which callers must
// not take for no difference.
std::optional<bool> KvLayoutSettingsDialog::differsFromProject()
{
    bool differs = false;
    const bool read = KvSettingsDialogAccess::read(
        [this, &differs](const auto& access)
        {
            const auto& project = access.getProjectSettingsConst();
            differs = editedHash(project.m_layout_settings) != editedHash(m_layout_settings) ||
                      debugHash(project.m_debug_settings) != debugHash(m_debug_settings) ||
                      project.m_layout_settings.m_lathe_settings.m_pitch_computer.get() != m_pitch_computer.get();
        });
    if (!read)
        return std::nullopt;
    return differs;
}

// Places the groups from top to bottom using the heights their controls gave them, so the groups
// must be filled first. If the arrangement needs another window height, it resizes the window and
// leaves the rest to the nested call.
void KvLayoutSettingsDialog::resized()
{
    constexpr float margin = 25.0f;
    constexpr float group_gap = 10.0f;
    constexpr int button_gap = 5;
    constexpr int button_width = 100;
    constexpr int button_height = 25;
    const int width = getWidth();
    const int height = getHeight();
    // 630 is the sum of the column widths 200, 200 and 230. At a width of 740 this gives (740 - 50
    // - 630) / 2 = 30 between columns, which start at 25, 255 and 485 and end at 715, one margin
    // from the edge.
    const float gap_x = (static_cast<float>(width) - 2.0f * margin - 630.0f) / 2.0f;
    const bool custom_velocity = m_layout_settings.m_lathe_settings.m_velocity_calibration.get() ==
                                 KV::Data::KvVelocityCalibration::Custom;

    // Sets position and width only; the height stays as the group has it.
    auto place = [](KvControlGroup& group, int x, int y, int w) { group.setBounds(x, y, w, group.getHeight()); };
    const int top_width = static_cast<int>(2.0f * gap_x + 630.0f);
    place(m_lathe_group, static_cast<int>(margin), static_cast<int>(margin), top_width);
    place(m_calibration_group, m_lathe_group.getX(), m_lathe_group.getBottom() + static_cast<int>(group_gap), top_width);
    place(m_record_group, m_lathe_group.getX(), m_calibration_group.getBottom() + static_cast<int>(group_gap),
          top_width);

    const int column_gap = static_cast<int>(gap_x);
    int wanted_height = 0;
    if (isFullGrooveSet())
    {
        const int total = static_cast<int>(1.3 * m_calibration_group.getHeight() + m_lathe_group.getHeight() +
                                           m_record_group.getHeight() + m_groove_group.getHeight() +
                                           m_lead_in_group.getHeight());
        // A quarter of the height left over. With a height of 680 and a total of 500 it is (680 -
        // 100 - 500) * 0.25 = 20, which puts the groove group 40 below the record group.
        const float gap_v = (static_cast<float>(height) - 3.0f * margin - margin - static_cast<float>(total)) * 0.25f;
        place(m_groove_group, m_lathe_group.getX(), m_record_group.getBottom() + static_cast<int>(2.0f * gap_v), 200);
        place(m_lead_in_group, m_groove_group.getX(), m_groove_group.getBottom() + static_cast<int>(group_gap), 200);
        place(m_marker_group, m_groove_group.getRight() + column_gap, m_groove_group.getY(), 200);
        place(m_lead_out_group, m_marker_group.getX(), m_marker_group.getBottom() + static_cast<int>(group_gap), 200);
        place(m_pitch_control_group, m_marker_group.getRight() + column_gap, m_groove_group.getY(), 230);
        // Visibility is set in both branches, because changing the lathe model can switch the
        // arrangement while the dialog is open.
        m_lead_in_group.setVisible(true);
        m_marker_group.setVisible(true);
        m_lead_out_group.setVisible(true);
        m_advanced_group.setVisible(false);
        // A custom velocity calibration takes 15 pixels more, here and in the reduced arrangement.
        wanted_height = custom_velocity ? 695 : 680;
    }
    else
    {
        place(m_groove_group, m_lathe_group.getX(), m_record_group.getBottom() + 12, 200);
        place(m_advanced_group, m_groove_group.getRight() + column_gap, m_groove_group.getY(), 200);
        place(m_pitch_control_group, m_advanced_group.getRight() + column_gap, m_groove_group.getY(), 230);
        m_lead_in_group.setVisible(false);
        m_marker_group.setVisible(false);
        m_lead_out_group.setVisible(false);
        m_advanced_group.setVisible(true);
        wanted_height = custom_velocity ? 645 : 630;
    }
    // Choosing custom velocity at a height of 680 asks for 695. The buttons hang from the bottom
    // edge, so they are placed only in the pass where the height already fits.
    if (wanted_height != height)
    {
        KvWindowContentSize::setSize(*this, 740, wanted_height); // lays the dialog out once more
        return;
    }

    // At 740 by 680 the buttons sit at y 630, with OK at x 615, apply at 510 and close at 405.
    const int button_y = height - static_cast<int>(margin) - button_height;
    m_ok_button.setBounds(width - static_cast<int>(margin) - button_width, button_y, button_width, button_height);
    m_apply_button.setBounds(m_ok_button.getX() - button_gap - button_width, button_y, button_width, button_height);
    m_close_button.setBounds(m_apply_button.getX() - button_gap - button_width, button_y, button_width,
                             button_height);
    m_help_button.setBounds(static_cast<int>(margin), button_y, button_width, button_height);
    m_debug_settings_button.setBounds(m_help_button.getRight() + 10, button_y, 150, button_height);
    // Checked on each layout, so the button appears or goes when the lathe model changes.
    m_debug_settings_button.setVisible(m_layout_settings.m_lathe_settings.m_lathe_model.get() == KvLatheModel::Vantrel);
}

// Reacts to the user's edits in this dialog's controls and in its record layout window. Silent
// sets and Assignment writes do not get past the test below.
void KvLayoutSettingsDialog::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (!notification || notification->getDomain() != KV::Data::KvNotificationDomain::LayoutSettingsDialog ||
        notification->getSource() != ChangeSource::Setter || !notification->containsAnyItem(layoutDialogItems()))
        return;
    // Once the user has chosen, narrowPitchComputers may replace a computer that the model does
    // not support.
    if (notification->containsAnyItem({ItemId::LatheModel, ItemId::PitchComputer}))
        m_unsupported_pair_loaded = false;

    // The lines-per-inch knobs exist only in the full set in imperial units;
    // everywhere else the millimetre value is the one edited.
    const bool to_lines_per_inch = m_display_metric || !isFullGrooveSet();
    auto& groove = m_layout_settings.m_groove_settings;
    // Done at once and not in the queued task, so both forms of the pitch agree before something
    // reads the copy, such as applySettings.
    if (notification->containsItem(ItemId::MarkerPitch))
        mirrorLinesPerInch(to_lines_per_inch, groove.m_marker_pitch, m_marker_pitch_lpi);
    if (notification->containsItem(ItemId::LeadOutPitch))
        mirrorLinesPerInch(to_lines_per_inch, groove.m_lead_out_pitch, m_lead_out_pitch_lpi);

    // The control whose edit this is must outlive its own callback.
    KvComponentTask::callLater<KvLayoutSettingsDialog>(
        *this, [](KvLayoutSettingsDialog& dialog) { dialog.updateControls(); }, KV_SOURCE_LOCATION);
}

KV::Data::KvNotificationProfile::EntryList KvLayoutSettingsDialog::getNotificationRegistrations()
{
    // Must match the test at the top of projectDataItemChanged: a change that is not registered
    // here never arrives there.
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = KV::Data::KvNotificationDomain::LayoutSettingsDialog;
    entry->source = ChangeSource::Setter;
    entry->enabled_ids = layoutDialogItems();
    return {entry};
}

void KvLayoutSettingsDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    // The message names the dialog it is meant for, and those for other dialogs are ignored.
    if (message.getPayload().get<0>() == m_dialog_id)
        hideDialogWindow();
}

// Follows a change of display units without reloading, so that pending edits survive.
void KvLayoutSettingsDialog::handleMessageApplicationSettingsChanged(const MessageApplicationSettingsChanged&)
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    // Read before updateControls, which picks each knob's unit from this flag.
    m_display_metric = lock.getAccess().getApplicationSettingsConst().isDisplayUnitsMetric();
    // The switch moved the defaults nobody set in the project and in the
    // copies alike: measured against the project as it is now, only the
    // user's own edits count as pending.
    m_settings_hash = editedHash(lock.getAccess().getProjectSettingsConst().m_layout_settings);
    lock.unlock(AccessType::Read);
    // The copies keep pending edits; only the units of the knobs change.
    updateControls();
}

void KvLayoutSettingsDialog::handleMessageLayoutSettingsChanged(const MessageLayoutSettingsChanged&)
{
    // The project's layout settings were changed, possibly by this dialog's own apply, and the
    // reload decides what happens to the copies.
    reloadSettings();
}

// Opens a modal window on top of the dialog. Its content edits the dialog's copies directly, so
// the window must not outlive the dialog.
void KvLayoutSettingsDialog::showSecondaryWindow(std::unique_ptr<juce::Component> content, const juce::String& title)
{
    auto* window = KvDialogs::createModalWindow(std::move(content), title, this, styleColour(6));
    // Kept so that the destructor can delete a window that is still open.
    m_secondary_window = window;
    // Debug edits raise no notification of their own: the change state is
    // looked at again when the window is gone.
    juce::Component::SafePointer<KvLayoutSettingsDialog> dialog(this);
    // The callback can run after the dialog is gone, hence the safe pointer in place of this. The
    // final true lets JUCE delete the window when it is dismissed.
    window->enterModalState(true, juce::ModalCallbackFunction::create(
                                      [dialog](int)
                                      {
                                          if (auto* alive = dialog.getComponent())
                                              alive->updateButtonStates();
                                      }),
                            true);
}

void KvLayoutSettingsDialog::showCustomRecordLayout()
{
    // The panel works on the dialog's copy of the record settings, so changed diameters reach the
    // project only through applySettings.
    auto panel = std::make_unique<KvAdvancedRecordControls>(m_layout_settings.m_record_settings);
    // Only the width counts: the panel works out its own height in resized, and 1 is just a start.
    panel->setSize(350, 1);
    showSecondaryWindow(std::move(panel), Text::translate(Text::TextIdDialogLayoutSettingsAdvancedRecordSettings));
}

void KvLayoutSettingsDialog::showDebugSettings()
{
    // Edits go straight into the debug copy and are noticed through debugHash when the window
    // closes.
    auto panel = std::make_unique<KvDebugSettingsComponent>(m_debug_settings);
    panel->setSize(400, 250);
    showSecondaryWindow(std::move(panel), Text::translate(Text::TextIdDialogLayoutSettingsDebugSettings));
}
} // namespace KV::UI

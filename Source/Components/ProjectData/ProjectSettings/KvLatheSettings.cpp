/*
 * Keeps the lathe, its pitch computer and the velocity calibration consistent while the layout
 * settings dialog is edited. A notification enters projectDataItemChanged(), which picks a
 * reaction by the changed item, and the reaction reads the current choice and sets the dependent
 * item. Outside the dialog's domain nothing is adjusted, so assigned or loaded values stay as they
 * are. The ComingSoon entries can be picked from the lists, and the reactions replace them with
 * real values.
 */
#include "Components/ProjectData/ProjectSettings/KvLatheSettings.h"

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsNotification.h"
#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Utilities/KvAssertUtils.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
namespace
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::velocity::centimeters_per_second_t;
} // namespace

KvLatheSettings::KvLatheSettings()
{
    // ComingSoon is in the pool so that the list can show it; reactToLatheModel() turns such a
    // choice back into VMS80.
    m_lathe_model.setValuePool({KvLatheModel::VMS80, KvLatheModel::VMS70, KvLatheModel::ComingSoon},
                               KvLatheModel::VMS80);
    m_pitch_computer.setValuePool({KvPitchComputer::VMS80, KvPitchComputer::Pitch18, KvPitchComputer::ComingSoon},
                                  KvPitchComputer::VMS80);
    // In decibels: -36 to 12 with standard value 0.
    setUnitRange(m_input_sensitivity, KvUnitSystemRange{-36.0, 12.0, 0.0});
    m_velocity_calibration.setValuePool(
        {KvVelocityCalibration::DIN, KvVelocityCalibration::NAB, KvVelocityCalibration::Custom},
        KvVelocityCalibration::DIN);
    setUnitRange(m_peak_velocity, KvUnitSystemRange{5.0, 20.0, 8.0});
    registerForNotifications();
}

KvLatheSettings::~KvLatheSettings()
{
    unregisterFromNotifications();
}

void KvLatheSettings::assignFrom(const KvLatheSettings& other)
{
    KvProjectDataGroupChangeContext context(ItemGroupId::ProjectLatheSettings);
    *this = other;
}

std::size_t KvLatheSettings::getHash() const
{
    return ValueHash::combined(m_lathe_model, m_pitch_computer, m_input_sensitivity, m_velocity_calibration,
                               m_peak_velocity);
}

// Only these three pairs give true. VMS80 with Pitch18 is refused, and so is any pair containing
// ComingSoon.
bool KvLatheSettings::isSupportedPair(KvLatheModel model, KvPitchComputer computer)
{
    return (model == KvLatheModel::VMS80 && computer == KvPitchComputer::VMS80) ||
           (model == KvLatheModel::VMS70 && computer == KvPitchComputer::Pitch18) ||
           (model == KvLatheModel::Vantrel && computer == KvPitchComputer::Vantrel);
}

KvNotificationProfile::EntryList KvLatheSettings::getNotificationRegistrations()
{
    // The domain stays unset; the reaction itself keeps to the dialog's domain.
    return SettingsNotification::registration(KvNotificationDomain::Unknown,
                                              {ItemId::LatheModel, ItemId::VelocityCalibration});
}

void KvLatheSettings::projectDataItemChanged(KvNotificationData::Ptr notification)
{
    // The null test has to come first, because the domain is read through the pointer.
    if (!notification || notification->getDomain() != KvNotificationDomain::LayoutSettingsDialog)
        return;

    // The lathe model takes precedence: when a notification contains both items, only the model's
    // reaction runs, and that one sets the pitch computer anyway.
    bool handled = true;
    if (notification->containsItem(ItemId::LatheModel))
        reactToLatheModel();
    else if (notification->containsItem(ItemId::PitchComputer))
        reactToPitchComputer();
    else
        handled = false;

    // Checked independently of the items above, so one notification can trigger a lathe reaction
    // and this one. The assertion is reached only if none of the three items is contained and the
    // notification asks for such reports.
    if (notification->containsItem(ItemId::VelocityCalibration))
        reactToVelocityCalibration();
    else if (!handled && notification->getReportUnhandled())
        KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
}

void KvLatheSettings::reactToLatheModel()
{
    // The pitch computer follows the lathe model silently.
    switch (m_lathe_model.get())
    {
    case KvLatheModel::VMS80:
        m_pitch_computer.set(KvPitchComputer::VMS80, ChangeOptions::None, ChangeSource::Setter);
        break;
    case KvLatheModel::VMS70:
        m_pitch_computer.set(KvPitchComputer::Pitch18, ChangeOptions::None, ChangeSource::Setter);
        break;
    case KvLatheModel::Vantrel:
        m_pitch_computer.set(KvPitchComputer::Vantrel, ChangeOptions::None, ChangeSource::Setter);
        break;
    // Unlike the cases above, this one changes the model itself and sends a notification, since
    // the value the user picked does not stand.
    case KvLatheModel::ComingSoon:
        // A placeholder of the dialog's list, never a lathe.
        m_lathe_model.set(KvLatheModel::VMS80, ChangeOptions::SendNotification, ChangeSource::Setter);
        break;
    }
}

void KvLatheSettings::reactToPitchComputer()
{
    // A real pitch computer is left as chosen, even if it does not fit the model;
    // isSupportedPair() is the test for that.
    if (m_pitch_computer.get() != KvPitchComputer::ComingSoon)
        return;
    switch (m_lathe_model.get())
    {
    case KvLatheModel::VMS80:
        m_pitch_computer.set(KvPitchComputer::VMS80, ChangeOptions::SendNotification, ChangeSource::Setter);
        break;
    case KvLatheModel::VMS70:
        m_pitch_computer.set(KvPitchComputer::Pitch18, ChangeOptions::SendNotification, ChangeSource::Setter);
        break;
    case KvLatheModel::Vantrel:
        m_pitch_computer.set(KvPitchComputer::Vantrel, ChangeOptions::SendNotification, ChangeSource::Setter);
        break;
    // The model is a placeholder too, so there is no matching pitch computer to derive.
    case KvLatheModel::ComingSoon:
        break;
    }
}

void KvLatheSettings::reactToVelocityCalibration()
{
    switch (m_velocity_calibration.get())
    {
    // 8 cm/s is also the standard value of the peak velocity.
    case KvVelocityCalibration::DIN:
        m_peak_velocity.set(centimeters_per_second_t(8.0), ChangeOptions::SendNotification, ChangeSource::Setter);
        break;
    // 5 cm/s is the lower limit of the peak velocity's range, so raising that limit would shut
    // this value out.
    case KvVelocityCalibration::NAB:
        m_peak_velocity.set(centimeters_per_second_t(5.0), ChangeOptions::SendNotification, ChangeSource::Setter);
        break;
    // The peak velocity is the user's own here and stays untouched.
    case KvVelocityCalibration::Custom:
        break;
    }
}

void KvLatheSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_lathe_model, m_pitch_computer, m_input_sensitivity, m_velocity_calibration, m_peak_velocity);
}

void KvLatheSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(m_lathe_model, m_pitch_computer, m_input_sensitivity, m_velocity_calibration, m_peak_velocity);
}
} // namespace KV::Data

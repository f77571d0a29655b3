#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvLatheModel.h"
#include "Components/ProjectData/ProjectSettings/KvPitchComputer.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/ProjectSettings/KvVelocityCalibration.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// Which lathe the groove is laid out for, its pitch computer, the input
// sensitivity and the velocity calibration. In the layout settings dialog it
// keeps the pitch computer matching the lathe model and the peak velocity
// matching the calibration.
class KvLatheSettings : public KvProjectDataChangeNotificationClient<KvLatheSettings>
{
public:
    KvLatheSettings();
    // A copy is not registered for notifications: it never reacts.
    KvLatheSettings(const KvLatheSettings& other) = default;
    KvLatheSettings& operator=(const KvLatheSettings& other) = default;
    ~KvLatheSettings() override;

    // Copies as one change of the item group.
    void assignFrom(const KvLatheSettings& other);
    std::size_t getHash() const;
    // Whether the groove layout can emulate this lathe driven by this pitch
    // computer; the one rule the groove run and the settings dialog share.
    static bool isSupportedPair(KvLatheModel model, KvPitchComputer computer);

    void projectDataItemChanged(KvNotificationData::Ptr notification) override;
    KvNotificationProfile::EntryList getNotificationRegistrations() override;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ProjectLatheSettings);

public:
    KvSettingsEnumItem<KvLatheModel> m_lathe_model{ItemId::LatheModel};
    KvSettingsEnumItem<KvPitchComputer> m_pitch_computer{ItemId::PitchComputer};
    KvDecibelRangeItem m_input_sensitivity{ItemId::InputSensitivity};
    KvSettingsEnumItem<KvVelocityCalibration> m_velocity_calibration{ItemId::VelocityCalibration};
    KvVelocityRangeItem m_peak_velocity{ItemId::PeakVelocity};

private:
    KV_DATA_CLASS_END(ProjectLatheSettings);

    void reactToLatheModel();
    void reactToPitchComputer();
    void reactToVelocityCalibration();
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvLatheSettings, 200)

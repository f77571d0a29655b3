#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"

namespace KV::Config
{
KvConfigItemDefinitions::KvConfigItemDefinitions()
{
    // Both get their values only after all items exist; neither reports a change.
    m_supported_sample_rates.append({44100.0, 48000.0, 96000.0, 88200.0, 192000.0});
    m_gain_range_db.setRange(units::KV::level::pseudo_dB_t(-24.0), units::KV::level::pseudo_dB_t(24.0),
                             units::KV::level::pseudo_dB_t(0.0));
}
} // namespace KV::Config

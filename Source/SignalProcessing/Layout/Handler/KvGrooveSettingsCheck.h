#pragma once

#include <optional>
#include <string>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Data
{
class KvProjectSettings;
} // namespace KV::Data

namespace KV::SignalProcessing
{
// The settings a groove layout cannot work with, whatever file brought them
// (a project, a preset, the settings documents): the settings dialog keeps
// its values in range, a file is taken as it stands. Checked once before a
// run starts, so the user learns which setting to change instead of the run
// failing deep inside a layout. The bounds are those that keep the layout
// defined and its numbers finite: each region of the groove at least one
// sample and at most a few hundred revolutions long, each length within
// the record, each level within 100 dB.
class KvGrooveSettingsCheck
{
public:
    // What the user is told, as shown in the error's text.
    struct Finding
    {
        std::string setting;
        std::string value;
        std::string range;
        std::string place;
    };

    // The first setting that the layout of the project's lathe cannot work
    // with, the settings a bound depends on before the setting bound; none
    // when it can work with all. The sample rate gives the bounds that count
    // samples; without one (0 or less) they are left to the layout.
    static std::optional<Finding> findOutOfRange(const KV::Data::KvProjectSettings& settings, double sample_rate);
    // Raises error 351 (SettingOutOfRange) for that setting; returns when there is none.
    static void check(const KV::Data::KvProjectSettings& settings, double sample_rate,
                      const KvSourceLocationInfo& location);

    // The lock-out diameter and the lead-out pitch against where the side's
    // program ends (end_radius): bounds only the side's layout knows, so the
    // check above cannot hold them.
    static std::optional<Finding> findLeadOutOutOfRange(const KV::Data::KvProjectSettings& settings,
                                                        double end_radius, int samples_per_revolution,
                                                        const std::string& side);
    // Raises error 351 (SettingOutOfRange) for the finding.
    [[noreturn]] static void raise(const Finding& finding, const KvSourceLocationInfo& location);
};
} // namespace KV::SignalProcessing

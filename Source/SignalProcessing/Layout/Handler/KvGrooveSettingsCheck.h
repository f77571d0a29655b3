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
// failing deep inside a layout.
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

    // The first setting, in the order of the dialog, that the layout of the
    // project's lathe cannot work with; none when it can work with all.
    static std::optional<Finding> findOutOfRange(const KV::Data::KvProjectSettings& settings);
    // Raises error 351 (SettingOutOfRange) for that setting; returns when there is none.
    static void check(const KV::Data::KvProjectSettings& settings, const KvSourceLocationInfo& location);

    // The lock-out diameter lies outside where the side's program ends: a
    // bound only the side's layout knows, so the check above cannot hold it.
    static Finding lockOutOutsideProgram(const KV::Data::KvProjectSettings& settings, double program_end_diameter,
                                         const std::string& side);
    // Raises error 351 (SettingOutOfRange) for the finding.
    [[noreturn]] static void raise(const Finding& finding, const KvSourceLocationInfo& location);
};
} // namespace KV::SignalProcessing

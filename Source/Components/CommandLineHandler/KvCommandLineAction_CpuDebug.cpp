/*
 * Reads two numbers from one option value and applies them to the processor test settings. Both
 * parts are converted before either is applied, so a value such as "4,x" is reported and changes
 * nothing.
 */
#include "Components/CommandLineHandler/KvCommandLineAction_CpuDebug.h"

#include <boost/lexical_cast.hpp>

#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/StringUtils.h"

namespace KV::Lifecycle
{
namespace
{
// Shown as the expected form in the error line; the help text spells out the same form and has to
// be kept in step.
constexpr const char* value_form = "MaxCount,BusyThreads";
} // namespace

KvCommandLineOptionNames KvCommandLineAction_CpuDebug::getOptionNames()
{
    return {"C", "cpu-debug",
            "Set two cpu settings for debugging. \n"
            "1) the maximum of CPU cores to use and \n"
            "2) the number of busy threads.\n"
            "Set zero when not using one setting.\n"
            "Form: MaxCount,BusyThreads"};
}

std::function<void(const ParamType&)> KvCommandLineAction_CpuDebug::getCallback()
{
    return [this](const ParamType& value) {
        if (!isStatePassed(StartupState::CommandLineFirstPhase))
            return;
        const auto parts = Orlisk::Lib::Util::splitString(value, ",");
        KV_ASSERT(parts.size() == 2);
        // Reached after a failed check only if the assertion mode lets the program go on; parts[1]
        // must not be read when there is no comma.
        if (parts.size() < 2)
        {
            reportBadValue(value, value_form);
            return;
        }
        int max_count = 0;
        int busy_threads = 0;
        // A value that is no number is reported; it must not end the start-up.
        if (!boost::conversion::try_lexical_convert(parts[0], max_count) ||
            !boost::conversion::try_lexical_convert(parts[1], busy_threads))
        {
            reportBadValue(value, value_form);
            return;
        }
        // Only numbers above 0 act: "4,0" limits the cores to 4 and starts no busy threads.
        if (max_count > 0)
            m_cpu_util.restrictAvailableCpuCores(max_count);
        if (busy_threads > 0)
            m_cpu_util.startBusyThreads(busy_threads);
    };
}
} // namespace KV::Lifecycle

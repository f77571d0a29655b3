/*
 * Writes the error line for an option value an action cannot use; it only logs, so the callback
 * itself must return afterwards.
 */
#include "Components/CommandLineHandler/KvCommandLineActionBase.h"

#include "Logging/KvLog.h"

namespace KV::Lifecycle
{
void KvCommandLineActionBase::reportBadValue(const ParamType& value, const std::string& expected)
{
    KV_LOG(Error, General,
           "Command line option \"" << getOptionNames().long_name << "\": value \"" << value
                                    << "\" not accepted. Expected: " << expected);
}
} // namespace KV::Lifecycle

#pragma once

#include <string>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::SignalProcessing
{
// A setting or configuration value that makes a groove computation
// meaningless (a block shorter than one sample, a peak velocity of 0). The
// record goes to the error handler and the job ends with KvError, so the run
// ends with an error instead of dividing by zero or filling buffers with NaN.
class KvGrooveConfigurationError
{
public:
    [[noreturn]] static void raise(const KvSourceLocationInfo& location, const std::string& text);
};
} // namespace KV::SignalProcessing

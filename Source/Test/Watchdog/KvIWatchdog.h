#pragma once

namespace KV::Test::Util
{
// The watchdog as the test manager passes a run's setting to it.
class KvIWatchdog
{
public:
    virtual ~KvIWatchdog() = default;
    virtual void setEnabled(bool enabled) = 0;
};
} // namespace KV::Test::Util

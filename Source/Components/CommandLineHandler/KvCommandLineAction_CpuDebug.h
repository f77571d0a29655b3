#pragma once

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"

namespace KV::Test
{
class KvTestingCpuUtil;
}

namespace KV::Lifecycle
{
// "cpu-debug" (C): from the first phase on "MaxCount,BusyThreads" limits the
// cores and starts busy threads; 0 leaves a setting alone.
class KvCommandLineAction_CpuDebug : public KvCommandLineActionBase
{
public:
    KvCommandLineAction_CpuDebug(const KvStartupHandler& startup_handler, KV::Test::KvTestingCpuUtil& cpu_util)
        : KvCommandLineActionBase(startup_handler), m_cpu_util(cpu_util)
    {
    }

    KvCommandLineOptionType getOptionType() override { return KvCommandLineOptionType::Value; }
    int getActionId() override { return 8; }
    KvCommandLineOptionNames getOptionNames() override;
    std::function<void(const ParamType&)> getCallback() override;

private:
    KV::Test::KvTestingCpuUtil& m_cpu_util;
};
} // namespace KV::Lifecycle

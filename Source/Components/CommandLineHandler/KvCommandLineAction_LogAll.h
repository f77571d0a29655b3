#pragma once

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"

namespace KV::Lifecycle
{
// "log-all" (l): from the second phase on every line of every level and module is logged.
class KvCommandLineAction_LogAll : public KvCommandLineActionBase
{
public:
    using KvCommandLineActionBase::KvCommandLineActionBase;

    KvCommandLineOptionType getOptionType() override { return KvCommandLineOptionType::Switch; }
    int getActionId() override { return 2; }
    KvCommandLineOptionNames getOptionNames() override { return {"l", "log-all", "Log all available messages"}; }
    std::function<void(const ParamType&)> getCallback() override;
};
} // namespace KV::Lifecycle

#pragma once

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"

namespace KV::Lifecycle
{
// "set-config" (c): in the second phase the configuration manager takes the
// given file; a missing one is reported in a warning box.
class KvCommandLineAction_Config : public KvCommandLineActionBase
{
public:
    using KvCommandLineActionBase::KvCommandLineActionBase;

    KvCommandLineOptionType getOptionType() override { return KvCommandLineOptionType::Value; }
    int getActionId() override { return 6; }
    KvCommandLineOptionNames getOptionNames() override { return {"c", "set-config", "Set the config file"}; }
    std::function<void(const ParamType&)> getCallback() override;
};
} // namespace KV::Lifecycle

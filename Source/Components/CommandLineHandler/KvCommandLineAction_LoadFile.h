#pragma once

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"

namespace KV::Lifecycle
{
// "project-filename" (also every argument that is no option): in the second
// phase a LoadProject event is posted for a path that exists.
class KvCommandLineAction_LoadFile : public KvCommandLineActionBase
{
public:
    using KvCommandLineActionBase::KvCommandLineActionBase;

    KvCommandLineOptionType getOptionType() override { return KvCommandLineOptionType::Value; }
    int getActionId() override { return 5; }
    KvCommandLineOptionNames getOptionNames() override { return {"", "project-filename", "Load the project file"}; }
    std::function<void(const ParamType&)> getCallback() override;
};
} // namespace KV::Lifecycle

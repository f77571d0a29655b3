#pragma once

#include <string>

#include "InterfaceManagement/Interfaceable.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Messaging
{
// The new run level of RunLevelChanged.
class KvMessagePayloadRunLevel : public KvMessagePayloadParameterTemplate<Interfaceable::RunLevel>
{
public:
    using KvMessagePayloadParameterTemplate::KvMessagePayloadParameterTemplate;

    Interfaceable::RunLevel getRunLevel() const noexcept { return get<0>(); }

    // "Runlevel:" + the level's name (empty outside the list)
    std::string describe() const override
    {
        return std::string("Runlevel:") + std::string(KV::Enum::name(getRunLevel()));
    }
};
} // namespace KV::Messaging

/*
 * Bundles the exit code, reason and flag of a quit request and names the message type that carries
 * them. The getters depend on the tuple order. The inherited describe() writes the values in that
 * same order, each followed by "; ", with the flag as 1 or 0.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvApplicationExitCode.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Messaging
{
// A request to quit: exit code, reason and a flag.
class KvMessagePayloadShutDownApplicaton
    : public KvMessagePayloadParameterTemplate<KV::Lifecycle::ApplicationExitCode, std::string, bool>
{
public:
    KvMessagePayloadShutDownApplicaton(KV::Lifecycle::ApplicationExitCode exit_code, std::string reason, bool flag)
        : KvMessagePayloadParameterTemplate(exit_code, std::move(reason), flag)
    {
    }

    KV::Lifecycle::ApplicationExitCode getExitCode() const noexcept { return get<0>(); }
    const std::string& getReason() const noexcept { return get<1>(); }
    bool getFlag() const noexcept { return get<2>(); }

    using Message = KvMessage<KvMessageId::ShutDownApplication, KvMessagePayloadShutDownApplicaton>;
};
} // namespace KV::Messaging

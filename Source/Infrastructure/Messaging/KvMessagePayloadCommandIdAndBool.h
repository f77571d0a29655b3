#pragma once

#include <string>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
// One command to enable or tick (true) or to disable or untick (false).
class KvMessagePayloadCommandIdAndBool : public KvMessagePayloadParameterTemplate<KV::UI::KvCommandIdentifier, bool>
{
public:
    KvMessagePayloadCommandIdAndBool(KV::UI::KvCommandIdentifier command_id, bool value)
        : KvMessagePayloadParameterTemplate(command_id, value)
    {
    }

    KV::UI::KvCommandIdentifier getCommandId() const noexcept { return get<0>(); }
    bool getValue() const noexcept { return get<1>(); }

    // "CmdId:" + the id in decimal + ", Enabled:" + 1 or 0
    std::string describe() const override
    {
        Orlisk::Lib::Util::StringConcat text;
        text << "CmdId:" << static_cast<long long>(getCommandId()) << ", Enabled:" << (getValue() ? "1" : "0");
        return text.toString();
    }
};
} // namespace KV::Messaging

#pragma once

#include <string>
#include <vector>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Messaging/KvMessagePayloadBase.h"
#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
// Two lists of commands: to enable (or tick) and to disable (or untick).
class KvMessagePayloadCommandIdAndBoolList : public KvMessagePayloadBase
{
public:
    void addCommand(KV::UI::KvCommandIdentifier command_id, bool value)
    {
        (value ? m_enabled : m_disabled).push_back(command_id);
    }

    const std::vector<KV::UI::KvCommandIdentifier>& getEnabled() const noexcept { return m_enabled; }
    const std::vector<KV::UI::KvCommandIdentifier>& getDisabled() const noexcept { return m_disabled; }

    // "Num Cmds Enabled:" + size of the first list + ", Num Cmds Disabled:" + size of the second
    std::string describe() const override
    {
        Orlisk::Lib::Util::StringConcat text;
        text << "Num Cmds Enabled:" << m_enabled.size() << ", Num Cmds Disabled:" << m_disabled.size();
        return text.toString();
    }

private:
    std::vector<KV::UI::KvCommandIdentifier> m_enabled;
    std::vector<KV::UI::KvCommandIdentifier> m_disabled;
};
} // namespace KV::Messaging

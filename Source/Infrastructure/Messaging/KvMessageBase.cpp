#include "Infrastructure/Messaging/KvMessageBase.h"

#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
std::string KvMessageBase::getDescription() const
{
    Orlisk::Lib::Util::StringConcat text;
    text << getIdText(m_id) << ", SendId:" << m_send_id;
    return text.toString();
}
} // namespace KV::Messaging

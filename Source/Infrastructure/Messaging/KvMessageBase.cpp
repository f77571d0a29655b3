/*
 * Reports the end of each message to the handler and builds its short log text.
 */
#include "Infrastructure/Messaging/KvMessageBase.h"

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
KvMessageBase::~KvMessageBase()
{
    // The derived part is already destroyed here, so describe() must not be called on the message.
    KvMessageHandler::messageGone(*this);
}

std::string KvMessageBase::getDescription() const
{
    Orlisk::Lib::Util::StringConcat text;
    text << getIdText(m_id) << ", SendId:" << m_send_id;
    return text.toString();
}
} // namespace KV::Messaging

#pragma once

namespace KV::Messaging
{
// The payload of messages that carry no data.
class KvMessageEmptyPayload
{
};
} // namespace KV::Messaging

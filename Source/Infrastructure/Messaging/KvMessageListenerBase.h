#pragma once

namespace KV::Messaging
{
// Common base of every message receiver; its address identifies the receiver
// in the message handler.
class KvMessageListenerBase
{
public:
    // Removes every callback of the object; a count of 0 fails a check,
    // since every listener registers at least one callback.
    template <class T>
    static unsigned int unregisterMessageCallback(T* object);

protected:
    KvMessageListenerBase() = default;
    ~KvMessageListenerBase() = default;
};
} // namespace KV::Messaging

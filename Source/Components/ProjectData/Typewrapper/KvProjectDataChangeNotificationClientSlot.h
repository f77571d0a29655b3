#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationClientBase.h"

namespace KV::Data
{
// One entry of the dispatcher's client list: the client and the calls into it
// that are running now, so that unregistering can wait for them to return.
class KvProjectDataChangeNotificationClientSlot
{
public:
    explicit KvProjectDataChangeNotificationClientSlot(KvIProjectDataChangeNotificationClientBase* client)
        : m_client(client)
    {
    }

    KvIProjectDataChangeNotificationClientBase* getClient() const noexcept { return m_client; }

    // Marks a call on this thread as running; false once the slot is closed.
    bool enter();
    void leave();
    // Refuses later calls and waits until the calls running on other threads
    // have returned. Calls on the closing thread itself (a client that goes
    // away from inside its own handler) are not waited for.
    void close();

private:
    bool isIdleForOtherThreads() const;

    KvIProjectDataChangeNotificationClientBase* const m_client;
    std::mutex m_mutex;
    std::condition_variable m_calls_returned;
    bool m_open = true;
    std::vector<std::thread::id> m_callers;
};
} // namespace KV::Data

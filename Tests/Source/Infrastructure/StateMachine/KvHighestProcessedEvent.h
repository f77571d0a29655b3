#pragma once

#include <algorithm>
#include <atomic>

#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"

namespace KV::Test
{
// The highest send id the state machine has processed.
class KvHighestProcessedEvent : public KV::StateMachine::KvIStateMachineListenerTesting
{
public:
    void eventProcessed(int send_id) override
    {
        int current = m_highest.load();
        while (send_id > current && !m_highest.compare_exchange_weak(current, send_id))
        {
        }
    }
    int highest() const { return m_highest.load(); }

    // Every event posted so far has been processed (events that actions post
    // come later and carry larger send ids), nothing is pending and the
    // machine is back in its stable state, DiscLayout.
    bool isIdle(const KV::StateMachine::KvStateMachine& machine) const
    {
        const int last_posted = std::max(KV::StateMachine::KvPoster::m_last_async_event_sent_id.load(),
                                         KV::StateMachine::KvPoster::m_last_sync_event_sent_id.load());
        return highest() >= last_posted && !machine.hasPendingEvents(true)
               && machine.getCurrentState() == StateMachineClient::StateId::DiscLayout;
    }

private:
    std::atomic<int> m_highest{-1};
};
} // namespace KV::Test

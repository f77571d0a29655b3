#pragma once

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"

namespace KV::Test
{
// A main component just built enters DiscLayout through a pool job; its
// sections hear of it later, on the message loop. Waits until the job has
// ended and what it posted (the entries, their command states) is delivered,
// so nothing the test does afterwards is overridden by that first entry.
inline bool waitForMainComponentEntry()
{
    auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    return pumpMessageLoopUntil(
        [machine, pool]
        {
            return machine->getCurrentState() == StateMachineClient::StateId::DiscLayout &&
                   !machine->hasPendingEvents(true) && !pool->hasJobGroup(KV::ThreadPool::KvJobGroupId::StandAlone) &&
                   !KV::Messaging::KvMessageHandler::hasPendingMessages();
        },
        std::chrono::seconds(30));
}
} // namespace KV::Test

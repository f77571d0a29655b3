#include "Infrastructure/StateMachine/KvStateMachineEventGatekeeper.h"

#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"

namespace KV::StateMachine
{
using StateMachineClient::EventId;
using StateMachineClient::StateId;

namespace
{
constexpr const char* kPrefix = "KvStateMachineEventGatekeeper: ";
}

KvStateMachineEventGatekeeper::KvStateMachineEventGatekeeper(KvStateMachine* state_machine)
    : m_state_machine(state_machine)
{
}

KvStateMachineEventGatekeeper::~KvStateMachineEventGatekeeper()
{
    for (const auto& holder : m_queued_events)
        KvStateMachine::releaseEventWaiters(holder->event);
}

void KvStateMachineEventGatekeeper::registerTransitionalState(StateId start_state, StateId end_state,
                                                              EventId event)
{
    if (!StateMachineClient::isProcessingStateId(start_state))
        return;

    m_transitional_events[event] = start_state;

    KV_LOG(Debug, StateMachine,
           "Registering transitional states. Start state:" << KV::Enum::name(start_state) << "-> Event:"
                                                           << KV::Enum::name(event) << "-> End State: "
                                                           << KV::Enum::name(end_state));
}

bool KvStateMachineEventGatekeeper::isAllowed(EventId event, StateId state) const
{
    if (!StateMachineClient::isProcessingStateId(state))
        return true;
    const auto entry = m_transitional_events.find(event);
    return entry != m_transitional_events.end() && entry->second == state;
}

bool KvStateMachineEventGatekeeper::isAllowedNow(const KvEventHolder& holder) const
{
    return isAllowed(StateMachineClient::getEventIdOf(holder.event), m_state_machine->getCurrentState());
}

void KvStateMachineEventGatekeeper::handleEvent(KvEventHolderPtr holder)
{
    if (isAllowedNow(*holder))
    {
        m_state_machine->runTransition(holder);
        return;
    }

    KV_LOG(Info, StateMachine,
           kPrefix << "SMGatekeeper: Event not defined for state. Event queued: " << holder->getDescription());
    m_queued_events.push_back(std::move(holder));
    setQueuedCount();
}

void KvStateMachineEventGatekeeper::processQueue()
{
    // A transition started by the feeding below ends with its own call; the
    // outer loop goes on feeding.
    if (m_feeding)
        return;

    while (!m_queued_events.empty() && isAllowedNow(*m_queued_events.front()))
    {
        m_feeding = true;
        // Cleared on every path: a fed transition that throws must not stop
        // all later feeding.
        const auto clear_feeding = Orlisk::Lib::Util::finally([this] { m_feeding = false; });

        // Taken off the queue before it runs, so an event whose transition
        // failed is not fed (and its action run) a second time.
        auto holder = m_queued_events.front();
        m_queued_events.pop_front();
        setQueuedCount();

        KV_LOG(Info, StateMachine,
               kPrefix << "SMGatekeeper: Processing queue. Feeding event to state machine: "
                       << holder->getDescription());

        // A failure of one fed event is reported here and does not keep the
        // events behind it from being fed.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION, [this, &holder] { m_state_machine->processEvent(holder); },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);

        KV_LOG(Info, StateMachine,
               kPrefix << "SMGatekeeper: Num queue entries:" << static_cast<unsigned long>(m_queued_events.size())
                       << ", SMQueue empty:" << (m_state_machine->isEventQueueEmpty() ? "true" : "false"));
    }
}

std::uint64_t KvStateMachineEventGatekeeper::getNumberOfQueuedEvents() const
{
    return m_queued_count.load();
}

void KvStateMachineEventGatekeeper::setQueuedCount()
{
    m_queued_count.store(m_queued_events.size());
}
} // namespace KV::StateMachine

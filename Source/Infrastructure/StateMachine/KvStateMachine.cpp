#include "Infrastructure/StateMachine/KvStateMachine.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Threading/WaitForAnotherThread.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/FinalAction.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace KV::StateMachine
{
using StateMachineClient::EventId;
using StateMachineClient::EventPtr;
using StateMachineClient::StateId;

namespace
{
constexpr auto kPollInterval = std::chrono::milliseconds(50);

EventId eventIdOf(const EventPtr& event)
{
    return StateMachineClient::getEventIdOf(event);
}
} // namespace

void KvStateMachine::CallbackReceivers::registerClient(KV::ProjectHandling::KvIStateMachineActions* project_handler)
{
    m_project_handler = project_handler;
}

KvStateMachine* KvStateMachine::create(std::shared_ptr<KvIStateMachineDefinition> definition)
{
    auto* machine = new KvStateMachine();
    machine->m_definition = std::move(definition);
    machine->m_definition->registerStates(machine);
    return machine;
}

KvStateMachine::KvStateMachine()
    : m_state_table(this), m_thread(this), m_gatekeeper(this)
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStateMachine::onApplicationIsShuttingDown);
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStateMachine::onEndOfNotifications);
    // Looked up before the thread starts: a failed look-up then leaves no
    // thread running on a half-built object.
    m_message_handler_interface = InterfaceManager().getInterface<KvMessageHandlerInterfaceBase>();
    m_thread.startThread();
}

KvStateMachine::~KvStateMachine()
{
    // No message reaches the machine from here on, while its members exist.
    stopListening();
    m_thread.requestStop();
    m_notifications_wake_up.notifyAll();
    waitForInitialStateJob();
    m_thread.stopThreadAndWait();
    // Notification tasks still queued on the message thread find nobody.
    m_listeners->clear();
}

void KvStateMachine::registerState(StateId state, StateFunction entry, StateFunction exit, StateFunction third)
{
    auto bind = [this](StateFunction function) -> StateTable::Callback
    {
        if (function == nullptr)
            return {};
        return [this, function](StateId s, EventPtr e) { (this->*function)(s, std::move(e)); };
    };
    m_state_table.registerState(state, bind(entry), bind(exit), bind(third));
}

StateId KvStateMachine::getCurrentState() const
{
    return m_current_state.load();
}

void KvStateMachine::initialise()
{
    // Called again (by another main component) it only enters the initial
    // state again: a second event callback would handle every event twice.
    const bool first = m_initial_state_job_running == nullptr;
    if (first)
        m_definition->defineTransitions(this);
    // Made before the first event can arrive: events wait for the initial state.
    m_initial_state_job_running = std::make_shared<std::atomic<bool>>(true);
    if (first)
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStateMachine::onStateMachineEvent);
    setInitialState();
    KV_LOG(Debug, StateMachine, getStateTableDescription());
}

void KvStateMachine::setInitialState()
{
    // Shared with the pool's end report, which may come after this object is gone.
    const auto job_running = m_initial_state_job_running;
    // Whatever way this is left, events are not held back for ever.
    auto release = Orlisk::Lib::Util::finally([job_running] {
        if (std::uncaught_exceptions() > 0)
            *job_running = false;
    });
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    pool->launchJob(
        "StateMachineSetInitialStateJob",
        [this, job_running]
        {
            const auto done = Orlisk::Lib::Util::finally([job_running] { *job_running = false; });
            m_state_table.setInitialState(StateId::DiscLayout);
        },
        KV::ThreadPool::KvJobGroupId::StandAlone,
        // Also called when the pool refuses the job: then nobody sets the
        // state and the wait below must not go on for ever.
        [job_running](KV::ThreadPool::KvJobControlObject&) { *job_running = false; });

    while (getCurrentState() != StateId::DiscLayout && *job_running && !m_thread.isStopRequested())
        std::this_thread::sleep_for(kPollInterval);

    if (getCurrentState() != StateId::DiscLayout)
        KV_LOG(Error, StateMachine, "The initial state could not be set: the job that sets it did not run.");
}

void KvStateMachine::waitForInitialStateJob()
{
    // The job refers to this object; it ends soon once the stop is requested
    // (its notification barrier is released then).
    constexpr auto kLimit = std::chrono::seconds(10);
    const auto start = std::chrono::steady_clock::now();
    const auto job_running = m_initial_state_job_running;
    while (job_running && *job_running && std::chrono::steady_clock::now() - start < kLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// ---------------------------------------------------------------------------------------------
// Events

void KvStateMachine::onStateMachineEvent(const StateMachineEventMessage& message)
{
    auto holder = std::make_shared<KvEventHolder>(message.getPayload().getEvent(), message.getSendId());
    ++m_events_received;
    m_thread.queueEvent(holder);
}

void KvStateMachine::onApplicationIsShuttingDown(const ApplicationIsShuttingDownMessage&)
{
    m_thread.requestStop();
    m_notifications_wake_up.notifyAll();
}

void KvStateMachine::onEndOfNotifications(const EndOfNotificationsMessage& message)
{
    const std::uint64_t ticket = message.getPayload().get<0>();
    std::uint64_t done = m_notifications_done.load();
    while (ticket > done && !m_notifications_done.compare_exchange_weak(done, ticket))
    {
    }
    m_notifications_wake_up.notifyAll();
}

void KvStateMachine::processEvent(const KvEventHolderPtr& holder)
{
    // A transition must not run while the initial entry is still being told:
    // listeners would see an exit before the entry.
    waitForInitialStateSetUp();
    m_gatekeeper.handleEvent(holder);
}

void KvStateMachine::waitForInitialStateSetUp()
{
    const auto job_running = m_initial_state_job_running;
    while (job_running && *job_running && !m_thread.isStopRequested())
        std::this_thread::sleep_for(kPollInterval);
}

void KvStateMachine::releaseEventWaiters(const EventPtr& event)
{
    if (auto load = std::dynamic_pointer_cast<KvEventProjectProcessing<EventId::LoadProject>>(event))
        load->getSynchronization().signal();
    else if (auto save = std::dynamic_pointer_cast<KvEventProjectProcessing<EventId::SaveProject>>(event))
        save->getSynchronization().signal();
}

void KvStateMachine::runTransition(const KvEventHolderPtr& holder)
{
    KV_LOG(Trace, SMThread, "------------------------------- Begin Transition \\\\\\");
    KV_LOG(Trace, SMThread,
           getStateText(getCurrentState()) << " Processing event " << holder->getDescription() << ". Values : "
                                           << KvEventValues::of(holder->event));

    auto& tracking = m_event_tracking;
    tracking.m_current_send_id = holder->send_id;

    bool accepted = false;
    std::exception_ptr failure;
    if (isStaleRecoveryEvent(*holder))
    {
        KV_LOG(Info, StateMachine,
               "Recovery event " << holder->getDescription()
                                 << " dropped: the processing state it was to end has ended already.");
    }
    else
    {
        try
        {
            accepted = m_state_table.processEvent(holder->event);
        }
        catch (...)
        {
            // The bookkeeping below must still run, or every later event
            // would count as pending and held-back events would never be fed.
            failure = std::current_exception();
            const auto info = getAcceptInfo();
            accepted = info.accepted && info.event == holder->event;
        }
    }

    tracking.m_last_processed_send_id = tracking.m_current_send_id.load();
    tracking.m_current_send_id = -1;
    tracking.m_last_processed_event = holder->event;
    tellTestingListeners(tracking.m_last_processed_send_id);
    if (accepted)
        ++tracking.m_events_accepted;
    else
        ++tracking.m_events_not_accepted;

    // A Load or Save event that was not carried out releases its sender.
    if (!accepted || failure)
        releaseEventWaiters(holder->event);
    if (failure)
        leaveProcessingStateAfterFailure();

    m_gatekeeper.processQueue();
    ++m_events_processed;

    if (failure)
        std::rethrow_exception(failure);
}

bool KvStateMachine::isStaleRecoveryEvent(const KvEventHolder& holder) const
{
    return holder.send_id >= 0 && holder.send_id == m_recovery_send_id.load()
           && m_event_tracking.m_events_accepted.load() != m_recovery_accepted_count.load();
}

void KvStateMachine::leaveProcessingStateAfterFailure()
{
    // A failed transition can leave the machine in a processing state whose
    // ending event will never come. Post that state's cancel event; it is
    // dropped when the state ends by another transition first.
    int send_id = -1;
    switch (getCurrentState())
    {
    case StateId::TracksProcessing:
        send_id = KvPoster::postEventAsync<KvEvent<EventId::TracksProcessingDidCancel>>();
        break;
    case StateId::ProjectProcessing:
        send_id = KvPoster::postEventAsync<KvEvent<EventId::ProjectProcessingDidCancel>>();
        break;
    case StateId::GrooveProcessing:
        send_id = KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidCancel>>();
        break;
    default:
        return;
    }
    KV_LOG(Warning, StateMachine,
           "Transition failed in state " << getStateText(getCurrentState()) << ". Cancel event posted with send id "
                                         << send_id);
    m_recovery_accepted_count = m_event_tracking.m_events_accepted.load();
    m_recovery_send_id = send_id;
}

void KvStateMachine::tellTestingListeners(int send_id)
{
    std::vector<KvIStateMachineListenerTesting*> listeners;
    {
        std::lock_guard lock(m_event_tracking.m_testing_listeners_mutex);
        listeners.assign(m_event_tracking.m_testing_listeners.begin(), m_event_tracking.m_testing_listeners.end());
    }
    for (auto* listener : listeners)
        listener->eventProcessed(send_id);
}

bool KvStateMachine::isEventQueueEmpty() const
{
    return m_thread.isQueueEmpty();
}

// ---------------------------------------------------------------------------------------------
// Queries

void KvStateMachine::setAcceptInfo(const ProcessingRecord& info)
{
    {
        std::lock_guard lock(m_accept_info_mutex);
        m_accept_info = info;
    }

    const EventId event_id = eventIdOf(info.event);
    if (!info.has_guards)
    {
        KV_LOG(Warning, StateMachine,
               "Event " << getEventText(event_id) << " not defined for state "
                        << getStateText(info.from));
        // An ending event that arrives after its state has already ended (held
        // back in another processing state, or a late cancel) is a designed
        // path; only other undefined events are faults.
        if (!StateMachineClient::isProcessingEndEvent(event_id))
            KV_ASSERT(!"Event was not defined for state");
    }
    if (info.accepted)
        KV_LOG(Trace, StateMachine,
               "Transition in progress: " << getStateText(info.from) << " --> "
                                          << getStateText(info.target));
}

KvStateMachine::ProcessingRecord KvStateMachine::getAcceptInfo() const
{
    std::lock_guard lock(m_accept_info_mutex);
    return m_accept_info;
}

void KvStateMachine::reportStateNotRegistered(StateId state)
{
    KV_LOG(Warning, StateMachine, "State has not been registered: " << getStateText(state));
}

bool KvStateMachine::hasPendingEvents(bool include_held_back) const
{
    const int received = m_events_received.load();
    const int processed = m_events_processed.load();
    if (include_held_back)
        return received != processed;
    return received != processed + static_cast<int>(m_gatekeeper.getNumberOfQueuedEvents());
}

int KvStateMachine::getLastProcessedEventSendId() const
{
    return m_event_tracking.m_last_processed_send_id.load();
}

std::string KvStateMachine::getStateText(StateId state) const
{
    return StateMachineClient::getStateText(static_cast<int>(state));
}

std::string KvStateMachine::getEventText(EventId event) const
{
    return StateMachineClient::getEventText(static_cast<int>(event));
}

bool KvStateMachine::isProcessingState(StateId state) const
{
    if (state == StateId::Invalid)
        state = getCurrentState();
    return StateMachineClient::isProcessingStateId(state);
}

bool KvStateMachine::isIdleState(StateId state) const
{
    return !isProcessingState(state);
}

std::string KvStateMachine::getStateTableDescription() const
{
    std::string text = "State machine events:\n";
    for (const auto event : KV::Enum::values<EventId>())
        text += fmt::format("{:<45} = {}\n", KV::Enum::name(event), static_cast<int>(event));
    text += "State table configuration:\n";
    for (const auto& [key, lines] : m_state_table.getTransitionTexts())
    {
        text += key + "\n";
        for (const auto& line : lines)
            text += line;
        text += "\n";
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Listeners

void KvStateMachine::addListener(KvIStateMachineListener* listener)
{
    m_listeners->add(listener);
}

void KvStateMachine::removeListener(KvIStateMachineListener* listener)
{
    m_listeners->remove(listener);
}

void KvStateMachine::addTestingListener(KvIStateMachineListenerTesting* listener)
{
    std::lock_guard lock(m_event_tracking.m_testing_listeners_mutex);
    m_event_tracking.m_testing_listeners.push_back(listener);
}

void KvStateMachine::removeTestingListener(KvIStateMachineListenerTesting* listener)
{
    std::lock_guard lock(m_event_tracking.m_testing_listeners_mutex);
    auto& list = m_event_tracking.m_testing_listeners;
    if (const auto it = std::find(list.begin(), list.end(), listener); it != list.end())
        list.erase(it);
}

void KvStateMachine::StateEntry(StateId state, EventPtr event)
{
    notifyListeners(true, state, event);
}

void KvStateMachine::StateExit(StateId state, EventPtr event)
{
    notifyListeners(false, state, event);
}

void KvStateMachine::notifyListeners(bool entry, StateId state, const EventPtr& event)
{
    const char* function_name = entry ? "StateEntry" : "StateExit";
    const char* kind = entry ? "ENTRY" : "EXIT";
    const auto event_text = getEventText(eventIdOf(event));

    if (m_message_handler_interface->isQuitMessagePosted())
    {
        KV_ASSERT(!"Message loop not running anymore");
        KV_LOG(Warning, StateMachine,
               function_name << " function will not be called. Message loop does not run any more. ");
        return;
    }

    KV_LOG(Trace, StateMachine, getStateText(state) << " State " << kind << " for event " << event_text);

    // The tasks hold the list, not the machine: a task still queued when the
    // machine is gone finds its listener unregistered and does nothing.
    const auto listeners = m_listeners;
    for (auto* listener : listeners->snapshot())
    {
        auto task = [listeners, listener, entry, state, event]
        {
            if (!listeners->contains(listener))
                return;
            if (entry)
                listener->StateEntry(state, event);
            else
                listener->StateExit(state, event);
        };
        if (!KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, task))
        {
            KV_ASSERT(!"Message loop not running anymore");
            KV_LOG(Warning, StateMachine, function_name << " function could not inserted into message loop");
        }
    }

    waitForNotificationBarrier();
    notifyEventCallbacks(entry ? m_event_notification_map_state_entry : m_event_notification_map_state_exit,
                         eventIdOf(event));
    KV_LOG(Trace, StateMachine, getStateText(state) << " Done: State " << kind << " for event " << event_text);
}

void KvStateMachine::waitForNotificationBarrier()
{
    std::uint64_t ticket = 0;
    {
        // Tickets are posted in the order they are taken.
        std::lock_guard lock(m_notification_post_mutex);
        ticket = ++m_notifications_posted;
        KV::Messaging::KvMessageHandler::postMessageAsync(new EndOfNotificationsMessage(ticket));
    }
    // Also ends when the machine is being stopped, the message loop has been
    // asked to quit or the job it runs in is being ended (the barrier message
    // may then never come back: the message thread may be taking the pool
    // down and waiting for this job), and
    // after the time-out when the message was lost on its way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_barrier_timeout_ms.load());
    bool stopping = false;
    bool late = false;
    // The end-of-notifications handler wakes this wait; the pause bounds
    // only how late the other ends are seen.
    Orlisk::Lib::Threading::WaitForAnotherThread waiter(
        [&]
        {
            if (m_notifications_done.load() >= ticket)
                return false;
            stopping = m_thread.isStopRequested() || m_message_handler_interface->isQuitMessagePosted() ||
                       KV::Threading::KvMainThreadTask::callerJobShouldExit();
            late = !stopping && std::chrono::steady_clock::now() >= deadline;
            return !stopping && !late;
        },
        KV_SOURCE_LOCATION, static_cast<int>(m_barrier_poll_step_ms.load()), 0, m_notifications_wake_up);
    waiter.wait();
    if (stopping)
        KV_LOG(Warning, StateMachine, "Notification barrier released: the state machine is stopping.");
    else if (late)
        KV_LOG(Error, StateMachine,
               "Notification barrier released: the end of notification " << static_cast<unsigned long>(ticket)
                                                                        << " did not come back in time.");
}

void KvStateMachine::notifyEventCallbacks(const EventNotificationMap& map, EventId event_id)
{
    const auto entry = map.find(event_id);
    if (entry == map.end())
        return;
    const auto callbacks = entry->second;
    const auto info = getAcceptInfo();
    for (const auto& callback : callbacks)
        callback(info);
}
} // namespace KV::StateMachine

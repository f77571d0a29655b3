/*
 * Routes application messages from senders to the callbacks registered for their id. A synchronous
 * post delivers at once on the calling thread, while an asynchronous one goes to the message loop,
 * which later comes back through deliverMessage. Both paths meet there: the filter runs first,
 * then the receivers are looked up and called one by one. Four mutexes guard separate state: the
 * callback map, send ids with the pending count, running calls, and uses of the services.
 * initialize must run before callbacks are registered or messages posted, and deinitialize expects
 * the receivers to have unregistered.
 */
#include "Infrastructure/Messaging/KvMessageHandler.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerInterface.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Messaging
{
namespace
{
// Unregistering waits for callbacks running on other threads until they have
// left; every so long it says what it waits for.
constexpr auto calls_leave_report_interval = std::chrono::seconds(1);

// Ends a call on every way out, also when the handler throws.
class CallScope
{
public:
    // Keeps references into the entry, so the caller must hold the entry's shared pointer for the
    // scope's whole life and must have added its thread id before.
    CallScope(std::mutex& mutex, std::condition_variable& left, std::vector<std::thread::id>& threads)
        : m_mutex(mutex), m_left(left), m_threads(threads)
    {
    }
    ~CallScope()
    {
        {
            std::lock_guard lock(m_mutex);
            // Removes a single occurrence only. A receiver that sends to itself has its thread
            // listed twice, and after the inner call ends the remaining id still marks the outer
            // one.
            const auto it = std::find(m_threads.begin(), m_threads.end(), std::this_thread::get_id());
            if (it != m_threads.end())
                m_threads.erase(it);
        }
        // Wakes all waiters, because threads unregistering different receivers share this one
        // condition variable and each has to test its own entries.
        m_left.notify_all();
    }

private:
    std::mutex& m_mutex;
    std::condition_variable& m_left;
    std::vector<std::thread::id>& m_threads;
};
} // namespace

// One use of the messaging service and the message-loop connector by the
// calling thread; taken only while the handler still holds them.
class KvMessageHandler::ServiceUse
{
public:
    ServiceUse()
    {
        // Both counters change under one lock, so the predicate in clearServices compares a
        // matching pair.
        std::lock_guard lock(m_mutex_services);
        ++m_service_uses;
        ++m_service_uses_of_thread;
    }
    ~ServiceUse()
    {
        {
            std::lock_guard lock(m_mutex_services);
            --m_service_uses;
            --m_service_uses_of_thread;
        }
        m_services_released.notify_all();
    }
    // A copy would count down a second time for a use that was counted up once.
    ServiceUse(const ServiceUse&) = delete;
    ServiceUse& operator=(const ServiceUse&) = delete;
};

// Clears the chosen pointers first and waits second. A use that begins after the clearing loads
// null, so only older uses are left to wait for. With three uses counted, one of them on this
// thread, the wait ends when the total has dropped to one.
void KvMessageHandler::clearServices(bool messaging, bool message_loop)
{
    {
        std::lock_guard lock(m_mutex_services);
        if (messaging)
            m_messaging = nullptr;
        if (message_loop)
            m_interface = nullptr;
    }
    // The uses further up this thread's own stack cannot end while it waits.
    const auto others_done = [] { return m_service_uses == m_service_uses_of_thread; };
    for (;;)
    {
        {
            std::unique_lock lock(m_mutex_services);
            // With a predicate, wait_for returns the predicate's value, so false means that other
            // threads still hold a use after the full interval.
            if (m_services_released.wait_for(lock, calls_leave_report_interval, others_done))
                return;
        }
        // Logged without the lock: a log line may itself be delivered as a message.
        KV_LOG(Warning, Messaging, "Waiting for deliveries through the messaging services to finish.");
    }
}

void KvMessageHandler::initialize(KvMessageHandlerInterfaceBase* message_loop_interface)
{
    logMessageIdList();
    {
        std::unique_lock lock(m_mutex_callbacks);
        m_callbacks = std::make_unique<CallbackMap>();
        m_callbacks->max_load_factor(1.0f);
        m_callbacks_response = std::make_unique<CallbackMap>();
        m_callbacks_response->max_load_factor(1.0f);
    }
    {
        // Messages a previous handler posted but never delivered are gone
        // with its loop; none of them is pending for this one.
        std::lock_guard lock(m_mutex_send_id);
        m_messages_in_flight = 0;
        ++m_flight_generation;
    }
    // The connector is stored before the flag is raised, so a thread that sees the handler
    // initialised also finds the maps and the connector. A null connector leaves the flag false.
    m_interface = message_loop_interface;
    m_initialized = message_loop_interface != nullptr;
}

void KvMessageHandler::deinitialize()
{
    // Lowered first, so that new posts are turned away while the running uses of the services
    // drain.
    m_initialized = false;
    clearServices(true, true);
    // Takes the callback lock itself in shared mode, so it has to run before the exclusive lock
    // below; std::shared_mutex cannot be locked again by its owner.
    checkAllReleased();
    std::unique_lock lock(m_mutex_callbacks);
    m_callbacks.reset();
    m_callbacks_response.reset();
}

void KvMessageHandler::setRunLevel(Interfaceable::RunLevel level)
{
    switch (level)
    {
    case Interfaceable::RunLevel::Initializing:
        m_messaging = Detail::findMessagingService();
        break;
    case Interfaceable::RunLevel::Running:
        break;
    case Interfaceable::RunLevel::Shutdown:
        // The messaging service is destroyed before the handler; deliveries
        // from here on go straight to the receivers, and those still in it
        // have finished when this returns.
        clearServices(true, false);
        break;
    default:
        KV_ASSERT(!"Unknown Interfaceable state");
        break;
    }
}

bool KvMessageHandler::isInitialized() noexcept
{
    return m_initialized.load();
}

// Before start-up this does not return but raises the error. In the other run levels an
// uninitialised handler fails the check below and, where that lets execution go on, the caller
// gets false and must drop its work.
bool KvMessageHandler::checkIfInitialized()
{
    if (m_initialized.load())
        return true;

    const auto run_level = KV::Main::KvApplicationState::getRunLevel();
    if (run_level == Interfaceable::RunLevel::NotInitialized)
        ErrorHandling::KvErrorHandlerInterface::setErrorAndThrow<ErrorHandling::ErrorCode::Internal::Uninitialized>(
            KV_SOURCE_LOCATION);
    else if (run_level == Interfaceable::RunLevel::Shutdown)
        KV_LOG(Error, Messaging, "MessageHandler already deinitialized. Cannot process message.");

    KV_ASSERT(!"MessageHandler not initialized");
    return false;
}

void KvMessageHandler::checkAllReleased()
{
    // Counts entries instead of map keys, because removeReceiver leaves an empty vector behind for
    // each id it has emptied.
    std::size_t count = 0;
    {
        std::shared_lock lock(m_mutex_callbacks);
        if (m_callbacks)
            for (const auto& [id, entries] : *m_callbacks)
                count += entries.size();
    }
    const bool isEmpty = count == 0;
    KV_ASSERT(isEmpty && "m_callbacks->isEmpty()");
}

std::int32_t KvMessageHandler::getNextSendId()
{
    std::lock_guard lock(m_mutex_send_id);
    // Incremented before it is returned, so the first id is 1. initialize does not reset the
    // counter, so ids keep rising across handlers.
    return ++m_send_id_counter;
}

std::int32_t KvMessageHandler::getLastSendIdProcessed()
{
    std::lock_guard lock(m_mutex_send_id);
    return m_last_send_id_processed;
}

bool KvMessageHandler::hasPendingMessages()
{
    std::lock_guard lock(m_mutex_send_id);
    // Stays true while the receivers run, since a message leaves the count only when its delivery
    // ends.
    return m_messages_in_flight > 0;
}

void KvMessageHandler::setFlags(int flags) noexcept
{
    // Only the lowest bit is read, in deliverMessage: 3 acts like 1, and 2 has no effect.
    m_flags = flags;
}

int KvMessageHandler::postMessageSyncImpl(KvMessageBase* message)
{
    if (!checkIfInitialized())
        return message->getSendId();

    const std::int32_t send_id = getNextSendId();
    message->setSendId(send_id);
    if (!message->isFlagSet(KvMessageBase::NoLogging))
        KV_LOG(Trace, Messaging, "Post sync message " << message->describe());
    {
        // Counted before delivery, because deliverMessage takes the message off the count on every
        // way out.
        std::lock_guard lock(m_mutex_send_id);
        enterFlight(*message);
    }
    deliverMessage(*message);
    return send_id;
}

int KvMessageHandler::postMessageAsyncImpl(KvMessageBase* raw_message)
{
    // Owned from here on; the message loop takes over its reference when posted.
    juce::Message::Ptr message(raw_message);

    if (KV::Main::KvApplicationState::isShuttingDown())
    {
        KV_LOG(Info, Messaging,
               "Message sent async but message loop not running (any more, user requested quit). "
               "Dispatching message sync : "
                   << raw_message->describe());
        return postMessageSyncImpl(raw_message);
    }

    if (!checkIfInitialized())
        return raw_message->getSendId();

    const std::int32_t send_id = getNextSendId();
    raw_message->setSendId(send_id);
    const bool no_logging = raw_message->isFlagSet(KvMessageBase::NoLogging);
    const std::string description = raw_message->describe();

    {
        // Must exist before the pointer is loaded: clearServices then waits for this use, and the
        // connector stays valid through both the quit test and the post.
        const ServiceUse use;
        auto* message_loop = m_interface.load();
        if (message_loop != nullptr && !message_loop->isQuitMessagePosted())
        {
            if (!no_logging)
                KV_LOG(Trace, Messaging, "Post async message " << description);
            {
                // Counted before the post, because the message thread may finish delivery before
                // postMessage returns. Counting afterwards would mark an already delivered message
                // as pending.
                std::lock_guard lock(m_mutex_send_id);
                enterFlight(*raw_message);
            }
            message_loop->postMessage(raw_message);
            return send_id;
        }
    }
    KV_LOG(Warning, Messaging, "Post async message failed. Dispatching message sync: " << description);
    // The synchronous path draws a fresh send id. If this message had been given 7 and no other
    // thread sent in between, it is delivered as 8, and 8 is returned.
    return postMessageSyncImpl(raw_message);
}

void KvMessageHandler::deliverMessage(const KvMessageBase& message)
{
    // Whatever way delivery ends (filtered, no receivers, a receiver threw),
    // the message is no longer pending.
    const auto delivered = Orlisk::Lib::Util::finally([&message] {
        std::lock_guard lock(m_mutex_send_id);
        leaveFlight(message);
    });

    if (!checkIfInitialized())
        return;

    {
        // The use ends with this block, before any receiver runs, so clearing the services waits
        // for the filter but not for slow callbacks.
        const ServiceUse use;
        if (auto* messaging = m_messaging.load())
        {
            // A filtered message reaches no receiver and leaves the last processed id unchanged.
            if (Detail::filterMessage(*messaging, message))
                return;
            Detail::triggerMessageFilter(*messaging);
        }
    }

    std::vector<EntryPtr> entries;
    bool id_known = false;
    {
        std::shared_lock lock(m_mutex_callbacks);
        if (!m_callbacks)
            return;
        if (const auto it = m_callbacks->find(message.getId()); it != m_callbacks->end())
        {
            // Set even when the list is empty. An id whose receivers have all unregistered is
            // delivered to nobody without the warning below, which is for ids that never had one.
            id_known = true;
            entries = it->second;
        }
    }

    if (id_known)
    {
        if (!message.isFlagSet(KvMessageBase::NoLogging))
            KV_LOG(Trace, Messaging, "Delivering message " << message.describe());
        for (const auto& entry : entries)
            callEntry(entry, message);
    }
    else if (!message.isFlagSet(KvMessageBase::NoReceiverAllowed) && (m_flags.load() & 1) == 0)
    {
        KV_LOG(Warning, Messaging, "Message has no registered receivers. Id: " << message.describe());
        KV_ASSERT(!"Callback not registered for message");
    }

    // Declared after the final action and therefore released before it runs; that action locks the
    // same non-recursive mutex.
    std::lock_guard lock(m_mutex_send_id);
    // The last delivery to finish wins, not the highest id. If a receiver of message 5
    // synchronously sends 6, the value becomes 6 and then 5.
    m_last_send_id_processed = message.getSendId();
}

void KvMessageHandler::enterFlight(const KvMessageBase& message)
{
    auto& mark = const_cast<KvMessageBase&>(message).m_pending;
    // Already counted for this handler; a second count would never be taken off, as leaveFlight
    // clears the mark the first time.
    if (mark.generation == m_flight_generation)
        return;
    mark.generation = m_flight_generation;
    ++m_messages_in_flight;
}

void KvMessageHandler::leaveFlight(const KvMessageBase& message)
{
    auto& mark = const_cast<KvMessageBase&>(message).m_pending;
    // Read before the mark is cleared. A message marked in generation 2 that ends in generation 3
    // does not lower the new handler's count.
    const bool counted = mark.generation == m_flight_generation;
    mark.generation = 0;
    if (counted && m_messages_in_flight > 0)
        --m_messages_in_flight;
}

void KvMessageHandler::messageGone(KvMessageBase& message) noexcept
{
    // Most messages were delivered and are off the count already.
    if (message.m_pending.generation == 0)
        return;
    std::lock_guard lock(m_mutex_send_id);
    leaveFlight(message);
}

void KvMessageHandler::callEntry(const EntryPtr& entry, const KvMessageBase& message)
{
    {
        // The alive test and the thread entry share one locked section. An unregistering thread
        // thus either finds this call listed and waits for it, or has marked the entry dead before
        // the call could start.
        std::lock_guard lock(m_mutex_calls);
        if (!entry->alive)
            return;
        entry->calling_threads.push_back(std::this_thread::get_id());
    }
    CallScope scope(m_mutex_calls, m_calls_left, entry->calling_threads);
    entry->handler(message);
}

// Does not look for duplicates: a receiver registered twice for an id is called twice per message,
// in the order of registration.
void KvMessageHandler::addCallback(KvMessageId id, HandlerFunction function, const void* receiver,
                                   const char* type_name)
{
    KV_LOG(Trace, Messaging, "Register callback for " << getIdText(id) << ", Receiver:" << type_name);

    auto entry = std::make_shared<CallbackEntry>();
    entry->handler = std::move(function);
    entry->receiver = receiver;

    std::unique_lock lock(m_mutex_callbacks);
    if (!m_callbacks)
    {
        // Released before reporting, since a log line may be delivered as a message and delivery
        // locks the same mutex.
        lock.unlock();
        checkIfInitialized();
        return;
    }
    (*m_callbacks)[id].push_back(std::move(entry));
}

unsigned int KvMessageHandler::removeReceiver(const void* receiver, const char* type_name)
{
    KV_LOG(Trace, Messaging, "Unregister callbacks for receiver" << type_name);

    std::vector<EntryPtr> removed;
    {
        std::unique_lock lock(m_mutex_callbacks);
        if (!m_callbacks)
        {
            lock.unlock();
            checkIfInitialized();
            return 0;
        }
        for (auto& [id, entries] : *m_callbacks)
        {
            // Moves the receiver's entries to the end while the others keep their calling order.
            // For receiver A, the list A, B, A becomes B followed by both A entries, which are
            // saved in removed and then erased.
            auto keep = std::stable_partition(entries.begin(), entries.end(),
                                              [receiver](const EntryPtr& e) { return e->receiver != receiver; });
            removed.insert(removed.end(), keep, entries.end());
            entries.erase(keep, entries.end());
        }
    }
    // Runs after the callback lock is released, because the calls waited for may themselves
    // register, unregister or send.
    waitForCallsToLeave(removed);
    return static_cast<unsigned int>(removed.size());
}

void KvMessageHandler::waitForCallsToLeave(const std::vector<EntryPtr>& entries)
{
    if (entries.empty())
        return;
    const auto self = std::this_thread::get_id();
    // A call on this thread is one further up this very stack (a receiver
    // destroyed from inside its own callback); only other threads are waited for.
    const auto others_left = [&entries, self]()
    {
        for (const auto& entry : entries)
            for (const auto& thread : entry->calling_threads)
                if (thread != self)
                    return false;
        return true;
    };

    // Reads the thread lists, so it is called with m_mutex_calls held. A thread inside several of
    // the entries appears several times, which the cycle search tolerates.
    const auto waited_for = [&entries, self]()
    {
        std::vector<std::thread::id> threads;
        for (const auto& entry : entries)
            for (const auto& thread : entry->calling_threads)
                if (thread != self)
                    threads.push_back(thread);
        return threads;
    };

    // The receiver is destroyed after this returns: a call still running on
    // another thread must really have left, however long it takes. Only two
    // threads that wait for each other give up, and say so.
    bool cycle = false;
    {
        // Marks all entries dead before the first wait. No new call can start on them, so their
        // thread lists can only shrink.
        std::lock_guard lock(m_mutex_calls);
        for (const auto& entry : entries)
            entry->alive = false;
    }
    for (;;)
    {
        {
            std::unique_lock lock(m_mutex_calls);
            // Published before the cycle test and renewed each round. If thread 1 already waits
            // for thread 2, and 2 starts to wait for 1, then 2 finds the cycle, withdraws its
            // entry and returns; its callback can then end and release 1.
            m_unregister_waits[self] = waited_for();
            cycle = waitsForItself(self, m_unregister_waits[self]);
            const bool left = !cycle && m_calls_left.wait_for(lock, calls_leave_report_interval, others_left);
            if (cycle || left)
            {
                m_unregister_waits.erase(self);
                break;
            }
        }
        // Logged without the lock: a log line may itself be delivered as a message.
        KV_LOG(Warning, Messaging, "Receiver callbacks still running on another thread; waiting until they have left.");
    }
    m_calls_left.notify_all();
    // The callers are destructors: the failed check is reported, its
    // exception (in a throwing check mode) stays here.
    if (cycle)
    {
        try
        {
            KV_ASSERT(!"Receivers unregister each other from inside their callbacks");
        }
        catch (...)
        {
        }
    }
}

// Follows the waits depth first from the given threads and also finds longer rings, such as 1
// waiting for 2, 2 for 3 and 3 for 1.
bool KvMessageHandler::waitsForItself(std::thread::id self, const std::vector<std::thread::id>& waited_for)
{
    std::vector<std::thread::id> pending = waited_for;
    std::vector<std::thread::id> seen;
    while (!pending.empty())
    {
        const auto thread = pending.back();
        pending.pop_back();
        if (thread == self)
            return true;
        // Without this, a ring among other threads that does not include this one would keep the
        // loop running forever.
        if (std::find(seen.begin(), seen.end(), thread) != seen.end())
            continue;
        seen.push_back(thread);
        // A thread without an entry here is not waiting to unregister, so its branch of the search
        // ends.
        if (const auto it = m_unregister_waits.find(thread); it != m_unregister_waits.end())
            pending.insert(pending.end(), it->second.begin(), it->second.end());
    }
    return false;
}

void KvMessageHandler::logMessageIdList()
{
    KV_LOG(Info, Commanding, "KvMessageId list:");
    std::string list;
    for (const auto id : KV::Enum::values<KvMessageId>())
    {
        if (id == KvMessageId::MessageIdNotSet)
            continue;
        // Pads the name to 45 columns so that the numbers line up: RunTest is followed by 38
        // spaces and then " = 45".
        list += fmt::format("{:<45} = {}\n", KV::Enum::name(id), KV::Enum::toInteger(id));
    }
    KV_LOG(Debug, Messaging, list);
}
} // namespace KV::Messaging

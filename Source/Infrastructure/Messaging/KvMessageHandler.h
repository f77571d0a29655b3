#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "InterfaceManagement/Interfaceable.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageBase.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/Messaging/KvMessageListenerBase.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Messaging
{
class KvIMessaging;
namespace Detail
{
// The message handler's road to the message filter service.
KvIMessaging* findMessagingService();
bool filterMessage(KvIMessaging& messaging, const KvMessageBase& message);
void triggerMessageFilter(KvIMessaging& messaging);
} // namespace Detail

// The hub every application message travels through: per message id the
// registered callbacks, a send id per sent message, synchronous delivery on
// the sending thread or asynchronous delivery through the message loop, and
// the message filter before the receivers.
//
// Delivery copies the receivers under the callback lock and calls them after
// releasing it, so a receiver may register, unregister or destroy receivers
// and send synchronously from inside its callback. An unregistered receiver
// is marked dead and skipped by deliveries that had already copied it, and
// unregistering waits until calls running on other threads have left it.
class KvMessageHandler
{
public:
    using HandlerFunction = std::function<void(const juce::Message&)>;

    static void initialize(KvMessageHandlerInterfaceBase* message_loop_interface);
    static void deinitialize();
    static void setRunLevel(Interfaceable::RunLevel level);

    // False (after reporting) when the handler is not initialised; before
    // start-up it raises the not-initialised error instead.
    static bool checkIfInitialized();
    // Whether the handler is initialised, without any report.
    static bool isInitialized() noexcept;
    static void checkAllReleased();

    static std::int32_t getNextSendId();
    static std::int32_t getLastSendIdProcessed();
    static bool hasPendingMessages();
    // Bit 1 allows every message to have no receiver.
    static void setFlags(int flags) noexcept;

    // Delivers on the calling thread and returns the send id. The caller keeps
    // the message and deletes it afterwards.
    template <class T>
    static int postMessageSync(T* message)
    {
        return postMessageSyncImpl(message);
    }

    // Posts through the message loop and returns the send id. The handler owns
    // the message from here on.
    template <class T>
    static int postMessageAsync(T* message)
    {
        return postMessageAsyncImpl(message);
    }

    static void deliverMessage(const KvMessageBase& message);
    // A message destroyed while still pending (dropped by the message loop
    // undelivered: quit, a connector gone) is no longer pending.
    static void messageGone(KvMessageBase& message) noexcept;

    // Registers receiver->handler for the id of the message class. The member
    // function may take the message as MessageType& or const MessageType&; it
    // runs inside the try/catch wrapper.
    template <class MessageType = void, class Receiver, class Class, class Argument>
    static void registerMessageCallback(Receiver* receiver, void (Class::*handler)(Argument&))
    {
        using Message = std::conditional_t<std::is_void_v<MessageType>, std::remove_const_t<Argument>, MessageType>;
        static_assert(std::is_base_of_v<KvMessageBase, Message>, "the handler must take an application message");
        static_assert(std::is_base_of_v<Class, Receiver>, "the handler must be a member of the receiver");

        std::function<void(Message&)> bound = [receiver, handler](Message& message) { (receiver->*handler)(message); };
        HandlerFunction function = [bound = std::move(bound)](const juce::Message& juce_message)
        {
            const auto& base = dynamic_cast<const KvMessageBase&>(juce_message);
            auto& message = const_cast<Message&>(dynamic_cast<const Message&>(base));
            ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                KV_SOURCE_LOCATION, [&bound, &message]() { bound(message); }, ErrorHandling::defaultCatchFunction,
                ErrorHandling::defaultFinallyData);
        };
        addCallback(Message::id, std::move(function), receiverKey(receiver), typeid(Receiver).name());
    }

    // Removes every callback of the receiver and returns how many there were.
    template <class T>
    static unsigned int unregisterReceiver(T* receiver)
    {
        return removeReceiver(receiverKey(receiver), typeid(T*).name());
    }

    // The same for a listener base whose object may already be partly
    // destroyed: only its address is used.
    template <class T>
    static unsigned int unregisterListener(const KvMessageListenerBase* listener)
    {
        return removeReceiver(listener, typeid(T*).name());
    }

private:
    struct CallbackEntry
    {
        HandlerFunction handler;
        const void* receiver = nullptr;
        // Guarded by m_mutex_calls.
        bool alive = true;
        std::vector<std::thread::id> calling_threads;
    };
    using EntryPtr = std::shared_ptr<CallbackEntry>;
    using CallbackMap = std::unordered_map<KvMessageId, std::vector<EntryPtr>>;

    // A receiver is known by the address of its listener base, so it is found
    // again whichever derived pointer type it was registered with.
    template <class T>
    static const void* receiverKey(T* receiver) noexcept
    {
        if constexpr (std::is_base_of_v<KvMessageListenerBase, T>)
            return static_cast<const KvMessageListenerBase*>(receiver);
        else
            return static_cast<const void*>(receiver);
    }

    static void addCallback(KvMessageId id, HandlerFunction function, const void* receiver, const char* type_name);
    static unsigned int removeReceiver(const void* receiver, const char* type_name);
    static int postMessageSyncImpl(KvMessageBase* message);
    static int postMessageAsyncImpl(KvMessageBase* message);
    static void callEntry(const EntryPtr& entry, const KvMessageBase& message);
    static void waitForCallsToLeave(const std::vector<EntryPtr>& entries);
    // Whether the threads waited for, following who waits for whom, come back
    // to this thread (two receivers that unregister each other from inside
    // their own callbacks). Called with m_mutex_calls held.
    static bool waitsForItself(std::thread::id self, const std::vector<std::thread::id>& waited_for);

    // The messaging service and the message-loop connector are used only
    // between these two calls; clearing them waits until the uses on other
    // threads have ended, so neither is deleted under a running delivery.
    class ServiceUse;
    static void clearServices(bool messaging, bool message_loop);
    static void logMessageIdList();

    static inline std::shared_mutex m_mutex_callbacks;
    static inline std::unique_ptr<CallbackMap> m_callbacks;
    static inline std::unique_ptr<CallbackMap> m_callbacks_response;

    static inline std::mutex m_mutex_send_id;
    static inline std::int32_t m_send_id_counter = 0;
    static inline std::int32_t m_last_send_id_processed = 0;
    // Messages handed to delivery but not yet delivered. Pending-ness is this
    // count, not "last id sent != last id processed": messages from several
    // threads may be delivered out of send-id order.
    static inline std::int64_t m_messages_in_flight = 0;
    // Told apart per initialisation: a message of an earlier handler is not
    // on this one's count.
    static inline std::uint32_t m_flight_generation = 1;
    // Counts the message as pending, or takes it off the count; under m_mutex_send_id.
    static void enterFlight(const KvMessageBase& message);
    static void leaveFlight(const KvMessageBase& message);

    static inline std::mutex m_mutex_calls;
    static inline std::condition_variable m_calls_left;
    // Per thread waiting in waitForCallsToLeave: the threads it waits for.
    static inline std::map<std::thread::id, std::vector<std::thread::id>> m_unregister_waits;

    static inline std::mutex m_mutex_services;
    static inline std::condition_variable m_services_released;
    static inline int m_service_uses = 0;
    static inline thread_local int m_service_uses_of_thread = 0;

    static inline std::atomic<bool> m_initialized{false};
    static inline std::atomic<KvMessageHandlerInterfaceBase*> m_interface{nullptr};
    static inline std::atomic<KvIMessaging*> m_messaging{nullptr};
    static inline std::atomic<int> m_flags{0};
};
} // namespace KV::Messaging

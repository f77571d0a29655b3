/*
 * Gives tests of the self-test three helpers: one turns a raised KvError into its code, one
 * publishes a real test manager for a scope, and one collects status messages for later reading.
 * The two classes tie registration to their own lifetime, so a test declares them as locals after
 * the messaging they rely on, and their destructors undo the registration in reverse order.
 */
#pragma once

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvTestManager.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KV::Test
{
// The error code the work raised (0: none); the error's record is taken away.
inline int raisedErrorCode(const std::function<void()>& work)
{
    // Only KvError becomes a code. Another exception passes through to the caller, so work run on
    // a thread needs a further catch around this call.
    try
    {
        work();
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, error.getErrorCode());
        return error.getErrorCode();
    }
    return 0;
}

// The real test manager, published in the registry while it exists.
class KvPublishedTestManager
{
public:
    // The registry gets the address of a member, and the destructor withdraws by type alone, so
    // two of these must not overlap.
    KvPublishedTestManager() { InterfaceManager().setInterface<KvITestManager>(&m_manager); }
    ~KvPublishedTestManager()
    {
        // The run flag is cleared while the manager is still registered, and the pointer is
        // withdrawn before m_manager is destroyed.
        m_manager.setTestRunning(false);
        InterfaceManager().removeInterface<KvITestManager>();
    }
    KvTestManager* operator->() { return &m_manager; }
    KvTestManager& get() { return m_manager; }

private:
    KvTestManager m_manager;
};

// Every UpdateStatusInfo delivered while it exists.
class KvStatusLineRecorder : public KV::Messaging::KvMessageListener<KvStatusLineRecorder>
{
public:
    using Message = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                             KV::Messaging::KvMessagePayloadUpdateStatusInfo>;
    struct Line
    {
        std::string text;
        double value;
    };

    // Registering in the constructor body means the mutex and the list already exist when the
    // first message arrives.
    KvStatusLineRecorder() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStatusLineRecorder::on); }
    // Called here because the base destructor runs only after the mutex and the list are gone.
    ~KvStatusLineRecorder() override { stopListening(); }

    void on(const Message& message)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({message.getPayload().getStatusText(), message.getPayload().getValue()});
    }
    // Returns a copy made under the lock, so a test can walk it while further messages are
    // appended.
    std::vector<Line> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<Line> m_lines;
};
} // namespace KV::Test

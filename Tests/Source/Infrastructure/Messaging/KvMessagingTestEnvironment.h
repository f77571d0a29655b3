#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Support/KvTestSupport.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/Singleton.h"

namespace KV::Test
{
// Brings the message handler and the error handler up as start-up does
// (message handler first) and down in reverse order, with a running
// application and a live message loop.
class KvMessagingTestEnvironment
{
public:
    // Optional: a message without a receiver is no fault until the
    // environment has ended, including what it delivers while ending. For
    // services whose announcements (the pool's job reports, the shutdown
    // message) go to parts of the application a test leaves out.
    enum class Receivers
    {
        Required,
        Optional
    };

    explicit KvMessagingTestEnvironment(Receivers receivers = Receivers::Required)
        : m_receivers_optional(receivers == Receivers::Optional)
    {
        if (m_receivers_optional)
            KV::Messaging::KvMessageHandler::setFlags(1);
        KV::Main::KvApplicationState::setShuttingDown(false);
        KV::Main::KvApplicationState::setRunLevel(Interfaceable::RunLevel::Running);
        // Start-up is entered once per process; a second entry is a failed check.
        auto& startup = Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvStartupHandler>::getInstance();
        if (!startup.isUpAndRunning())
            startup.setStartupState(KV::Lifecycle::StartupState::UpAndRunning);
        m_message_handler.create();
        m_error_handler.create();
    }

    ~KvMessagingTestEnvironment()
    {
        KV::Main::KvApplicationState::setShuttingDown(false);
        // Deliver what is still queued while the receivers exist.
        pumpMessageLoopFor(std::chrono::milliseconds(20));
        m_error_handler.destroy();
        m_message_handler.destroy();
        if (m_receivers_optional)
            KV::Messaging::KvMessageHandler::setFlags(0);
    }

    KvMessagingTestEnvironment(const KvMessagingTestEnvironment&) = delete;
    KvMessagingTestEnvironment& operator=(const KvMessagingTestEnvironment&) = delete;

private:
    bool m_receivers_optional;
    KV::Lifecycle::KvComponent_MessageHandler m_message_handler;
    KV::Lifecycle::KvComponent_ErrorHandler m_error_handler;
};

// Records the expression of every failed check while it exists, on any thread.
class KvFailedCheckRecorder
{
public:
    KvFailedCheckRecorder()
        : m_changer([this](KvSourceLocationInfo, const char* expression)
                    {
                        std::lock_guard lock(m_mutex);
                        m_expressions.emplace_back(expression);
                    })
    {
    }

    std::vector<std::string> expressions() const
    {
        std::lock_guard lock(m_mutex);
        return m_expressions;
    }

    // How many failed checks contain the text.
    int count(const std::string& text) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_expressions.begin(), m_expressions.end(),
                                              [&text](const std::string& e) { return e.find(text) != std::string::npos; }));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_expressions;
    KV::Util::KvTemporaryAssertionModeChanger m_changer;
};
} // namespace KV::Test

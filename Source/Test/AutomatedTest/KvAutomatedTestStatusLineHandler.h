#pragma once

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvITestManager.h"

#include <mutex>
#include <string>
#include <string_view>

namespace KV::Test
{
// The status-bar line of a running self-test: last message processed, state,
// test command, test method and a detail text, with the pool's progress in
// percent (-1: none). Fed from the self-test thread, the state-machine
// listener's thread and the message thread; every write and the composition
// of the line happen under one mutex, so a line never mixes two moments.
class KvAutomatedTestStatusLineHandler
{
public:
    using KvMessageUpdateStatusInfo =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                 KV::Messaging::KvMessagePayloadUpdateStatusInfo>;

    static void setCurrentTestFunction(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        m_current_test_function = withoutPrefix(text, "KV::Test::AutomatedTest::");
        updateLocked();
    }

    static void setCurrentTestCommand(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        m_current_test_command = text;
        m_current_additional_text.clear();
        updateLocked();
    }

    static void setAdditionalText(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        m_current_additional_text = text;
        updateLocked();
    }

    static void setCurrentStateId(StateMachineClient::StateId state)
    {
        std::lock_guard lock(m_mutex);
        m_current_state_id = state;
        updateLocked();
    }

    static void setLastEventId(StateMachineClient::EventId event)
    {
        std::lock_guard lock(m_mutex);
        m_last_event_id = event;
        updateLocked();
    }

    static void resetProgress()
    {
        std::lock_guard lock(m_mutex);
        m_progress_value = 0.0;
    }

    static void setProgress(double value)
    {
        std::lock_guard lock(m_mutex);
        m_progress_value = value;
        updateLocked();
    }

    static void stopProgress()
    {
        std::lock_guard lock(m_mutex);
        m_progress_value = -1.0;
    }

    static double getProgress()
    {
        std::lock_guard lock(m_mutex);
        return m_progress_value;
    }

    // A blank line without a progress figure; the stored parts stay.
    static void clearStatusLine()
    {
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageUpdateStatusInfo(" ", 200.0));
    }

    static void update()
    {
        std::lock_guard lock(m_mutex);
        updateLocked();
    }

    // The line as it stands now.
    static std::string composeLine()
    {
        std::lock_guard lock(m_mutex);
        return composeLocked();
    }

private:
    static std::string withoutPrefix(const std::string& text, std::string_view prefix)
    {
        return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
    }

    static std::string composeLocked()
    {
        std::string line = std::to_string(static_cast<std::uint32_t>(KV::Messaging::KvMessageHandler::getLastSendIdProcessed()));
        line += "   ";
        line += StateMachineClient::getStateIdName(static_cast<int>(m_current_state_id));
        line += "   ";
        line += m_current_test_command;
        line += "   ";
        line += withoutPrefix(m_current_test_function, "KvAutomatedTestCases_");
        if (!m_current_additional_text.empty())
            line += " | " + m_current_additional_text;
        return line;
    }

    // Publishes only during a run and after its first test method started.
    // The test manager is looked up at each use: a kept pointer would outlive
    // the manager at shut-down.
    static void updateLocked()
    {
        if (!InterfaceManager().getInterface<KvITestManager>()->isTestRunning())
            return;
        if (m_current_test_function.empty())
            return;
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageUpdateStatusInfo(composeLocked(), m_progress_value));
    }

    static inline std::mutex m_mutex;
    static inline std::string m_current_test_function;
    static inline std::string m_current_test_command;
    static inline std::string m_current_additional_text;
    static inline StateMachineClient::StateId m_current_state_id = StateMachineClient::StateId::Invalid;
    static inline StateMachineClient::EventId m_last_event_id = StateMachineClient::EventId::Invalid;
    static inline double m_progress_value = -1.0;
};
} // namespace KV::Test

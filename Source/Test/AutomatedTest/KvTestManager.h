#pragma once

#include <atomic>
#include <memory>

#include "Test/AutomatedTest/KvITestManager.h"

namespace KV::Test
{
namespace Util
{
class KvWatchdog;
}

// The test manager (component 14): flags of the running suite, the
// user-interaction mock and the watchdog, which it starts. The flags are
// written on the self-test thread and read everywhere, hence atomic.
class KvTestManager : public KvITestManager
{
public:
    KvTestManager();
    ~KvTestManager() override;

    bool isTestRunning() override;
    void setTestRunning(bool running) override;
    void setWatchdogEnabled(bool enabled) override;
    bool isShowProgressBar() override;
    void setShowProgressBar(bool show) override;
    bool isShowUserInteraction() override;
    void setShowUserInteraction(bool show) override;
    Mockups::KvUserInteractionMock* getUserInteractionMock() override;
    KV::UI::KvIUserInteraction::Ptr getUserInteractionMockPtr() override;
    bool isErrorHandlingTestRunning() override;
    Util::KvWatchdog& getWatchdog() { return *m_watchdog; }
    void setErrorHandlingTestRunning(bool running) override;

private:
    std::atomic<bool> m_test_running{false};
    std::atomic<bool> m_show_user_interaction{false};
    std::atomic<bool> m_error_handling_test_running{false};
    std::atomic<bool> m_show_progress_bar{true};
    Mockups::KvUserInteractionMock* m_user_interaction_mock = nullptr;
    KV::UI::KvIUserInteraction::Ptr m_user_interaction;
    std::unique_ptr<Util::KvWatchdog> m_watchdog;
};
} // namespace KV::Test

#pragma once

#include <atomic>
#include <memory>

#include "Test/AutomatedTest/KvITestManager.h"

namespace KV::Test
{
namespace Mockups
{
class KvUserInteractionMock;
}

// The test manager as far as the application needs it without the self-test:
// progress windows are shown and no test runs until one is started. It owns
// the user-interaction mock that answers while a test runs.
class KvTestManager : public KvITestManager
{
public:
    KvTestManager();
    ~KvTestManager() override;

    bool isTestRunning() override;
    bool isShowProgressBar() override;
    KV::UI::KvIUserInteraction::Ptr getUserInteractionMock() override;

    // Marks the start and end of an automated test.
    void setTestRunning(bool running) { m_test_running = running; }

private:
    std::atomic<bool> m_test_running{false};
    std::shared_ptr<Mockups::KvUserInteractionMock> m_user_interaction_mock;
};
} // namespace KV::Test

/*
 * Holds the switches that a self-test and the rest of the application share, together with the
 * user-interaction mock and the watchdog. Both objects are created with the manager, and the
 * watchdog's thread is started then too; setWatchdogEnabled only switches the existing watchdog.
 */
#include "Test/AutomatedTest/KvTestManager.h"

#include "Test/Mockups/KvUserInteractionMock.h"
#include "Test/Watchdog/KvWatchdog.h"

namespace KV::Test
{
KvTestManager::KvTestManager()
{
    auto mock = std::make_shared<Mockups::KvUserInteractionMock>();
    // The plain pointer is taken before the move empties the local one. It owns nothing and stays
    // valid because m_user_interaction keeps the mock alive.
    m_user_interaction_mock = mock.get();
    m_user_interaction = std::move(mock);
    m_watchdog = std::make_unique<Util::KvWatchdog>();
    m_watchdog->startThread();
}

KvTestManager::~KvTestManager()
{
    // The stop is requested while the watchdog still exists; only then is it destroyed.
    m_watchdog->requestStop();
    m_watchdog.reset();
}

bool KvTestManager::isTestRunning()
{
    return m_test_running.load();
}

void KvTestManager::setTestRunning(bool running)
{
    m_test_running = running;
}

void KvTestManager::setWatchdogEnabled(bool enabled)
{
    m_watchdog->setEnabled(enabled);
}

bool KvTestManager::isShowProgressBar()
{
    return m_show_progress_bar.load();
}

void KvTestManager::setShowProgressBar(bool show)
{
    m_show_progress_bar = show;
}

bool KvTestManager::isShowUserInteraction()
{
    return m_show_user_interaction.load();
}

void KvTestManager::setShowUserInteraction(bool show)
{
    m_show_user_interaction = show;
}

Mockups::KvUserInteractionMock* KvTestManager::getUserInteractionMock()
{
    return m_user_interaction_mock;
}

KV::UI::KvIUserInteraction::Ptr KvTestManager::getUserInteractionMockPtr()
{
    return m_user_interaction;
}

bool KvTestManager::isErrorHandlingTestRunning()
{
    return m_error_handling_test_running.load();
}

void KvTestManager::setErrorHandlingTestRunning(bool running)
{
    m_error_handling_test_running = running;
}
} // namespace KV::Test

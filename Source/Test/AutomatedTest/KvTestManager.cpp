#include "Test/AutomatedTest/KvTestManager.h"

#include "Test/Mockups/KvUserInteractionMock.h"

namespace KV::Test
{
KvTestManager::KvTestManager() : m_user_interaction_mock(std::make_shared<Mockups::KvUserInteractionMock>())
{
}

KvTestManager::~KvTestManager() = default;

bool KvTestManager::isTestRunning()
{
    return m_test_running.load();
}

bool KvTestManager::isShowProgressBar()
{
    return true;
}

KV::UI::KvIUserInteraction::Ptr KvTestManager::getUserInteractionMock()
{
    return m_user_interaction_mock;
}
} // namespace KV::Test

/*
 * Runs an operation over and over while a hook in the condition verifiers makes checks fail on
 * purpose. The constructor installs the hook, run() drives the repetitions, and decide() gives the
 * hook's answers. The two sides meet in the shared state: decide() records a location and raises
 * the injected flag, and run() reads that flag to learn whether another repetition is due.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedErrorTester.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifierBase.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"

#include <JuceHeader.h>
#include <juce_cryptography/juce_cryptography.h>

#include <mutex>
#include <utility>

namespace KV::Test::AutomatedTest
{
KvAutomatedErrorTester::KvAutomatedErrorTester(std::function<void()> test,
                                               std::function<void(bool)> set_skip_result_checks)
    : m_state(std::make_shared<SharedState>()),
      m_test_function(std::move(test)),
      m_set_skip_result_checks(std::move(set_skip_result_checks))
{
    // Set before the hook goes in, because decide() reads the thread id without taking the lock.
    m_state->m_own_thread = std::this_thread::get_id();
    KV::ErrorHandling::KvConditionVerifierBase::setTestErrors(
        true, [state = m_state](int, KvSourceLocationInfo location, bool condition)
        { return decide(*state, location, condition); });
    if (m_set_skip_result_checks)
        m_set_skip_result_checks(true);
}

KvAutomatedErrorTester::~KvAutomatedErrorTester()
{
    KV::ErrorHandling::KvConditionVerifierBase::setTestErrors(false, {});
    {
        std::unique_lock lock(m_state->m_mutex);
        m_state->m_active = false;
    }
    if (m_set_skip_result_checks)
        m_set_skip_result_checks(false);
}

// Suppose the operation reaches check A, then B, and gives up at a failure. The first pass fails
// at A, the second gets past A and fails at B, the third forces nothing and ends the loop: three
// passes, two locations.
void KvAutomatedErrorTester::run()
{
    for (;;)
    {
        {
            std::unique_lock lock(m_state->m_mutex);
            m_state->m_error_injected = false;
        }
        m_test_function();
        // Taken only once the operation is back: held during it, the lock would block decide() on
        // the threads that do the checks.
        std::shared_lock lock(m_state->m_mutex);
        if (!m_state->m_error_injected)
            break;
    }
    std::shared_lock lock(m_state->m_mutex);
    KV_LOG(Debug, ErrorHandling, "ErrorHandling. Number of tested errors: " << m_state->m_tested_locations.size());
}

bool KvAutomatedErrorTester::testErrorsFunctor(int, KvSourceLocationInfo location, bool condition)
{
    return decide(*m_state, location, condition);
}

bool KvAutomatedErrorTester::decide(SharedState& state, const KvSourceLocationInfo& location, bool condition)
{
    if (std::this_thread::get_id() == state.m_own_thread)
        return condition;
    const std::string text = location.getText();
    const std::string hash = locationHash(text);
    {
        std::shared_lock lock(state.m_mutex);
        if (!state.m_active)
            return condition;
    }
    KvAutomatedTestStatusLineHandler::setAdditionalText(text);

    std::unique_lock lock(state.m_mutex);
    // Asked again, since the destructor may have cleared the flag between the two locks.
    if (!state.m_active)
        return condition;
    for (const auto& tested : state.m_tested_locations)
        if (tested == text)
            return condition;
    KV_LOG(Debug, ErrorHandling, "ErrorHandling. Testing error at location:" << text << ", Hash: " << hash);
    state.m_tested_locations.push_back(text);
    state.m_error_injected = true;
    return false;
}

std::vector<std::string> KvAutomatedErrorTester::getTestedLocations() const
{
    std::shared_lock lock(m_state->m_mutex);
    return m_state->m_tested_locations;
}

std::string KvAutomatedErrorTester::locationHash(const std::string& location_text)
{
    return juce::MD5(location_text.data(), location_text.size()).toHexString().toStdString();
}
} // namespace KV::Test::AutomatedTest

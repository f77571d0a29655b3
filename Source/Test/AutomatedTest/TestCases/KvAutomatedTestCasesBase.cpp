/*
 * Provides the setup and cleanup around a test method and keeps a failure that cannot be thrown on
 * the spot. The constructor fetches the test manager, executor and helper from the interface
 * registry, so these must be registered before a test-case object is made. The nesting count is
 * static and so shared by all test-case objects: a test method of one class that calls into
 * another class counts as nested there too.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/Mockups/KvUserInteractionMock.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Test::AutomatedTest
{
KvAutomatedTestCasesBase::KvAutomatedTestCasesBase(TestCasesId id) : m_test_case_id(id)
{
    InterfaceManager registry;
    m_test_manager = registry.getInterface<KV::Test::KvITestManager>();
    auto* factory = registry.getInterface<KvIAutomatedTestFactory>();
    m_executor = factory->getTestCaseExecutor();
    m_helper = factory->getTestHelper();
}

KvAutomatedTestCasesBase::~KvAutomatedTestCasesBase() = default;

TestCasesId KvAutomatedTestCasesBase::getTestCasesId()
{
    KV_ASSERT(m_test_case_id != TestCasesId::Unknown);
    return m_test_case_id;
}

void KvAutomatedTestCasesBase::initTest(const KvSourceLocationInfo& test)
{
    if (m_nested_test_count == 0)
    {
        // The answer is set before the new project, which may ask a question.
        m_test_manager->getUserInteractionMock()->setUserResponse(KV::UI::KvUserResponse::No);
        m_executor->runTest<KvTestCommandNewProject>();
        KV_LOG(Trace, Test, "Initialising for test " << test.m_function);
        KV::Test::KvAutomatedTestStatusLineHandler::setCurrentTestFunction(test.m_function);
    }
    // Raised last, so a new project that throws leaves the count as it was.
    ++m_nested_test_count;
}

void KvAutomatedTestCasesBase::deInitTest(const KvSourceLocationInfo& test)
{
    // The count comes down even when the new project fails.
    struct CountDown
    {
        // Runs when deInitTest is left, so the count still includes this test while the new
        // project is made.
        ~CountDown() { --m_nested_test_count; }
    } count_down;
    // A test may leave the mock cancelling or keeping changes: the new
    // project must not be refused by its own question.
    m_test_manager->getUserInteractionMock()->setUserResponse(KV::UI::KvUserResponse::No);
    m_executor->runTest<KvTestCommandNewProject>();
    KV_LOG(Trace, Test, "De-Initialising for test " << test.m_function);
    KV::Test::KvAutomatedTestStatusLineHandler::clearStatusLine();
}

void KvAutomatedTestCasesBase::setPendingFailure(std::exception_ptr failure)
{
    // Later failures are dropped, as they may only follow from the first.
    if (m_pending_failure == nullptr)
        m_pending_failure = std::move(failure);
}

std::exception_ptr KvAutomatedTestCasesBase::takePendingFailure()
{
    // Emptied in the same step, so a second rethrowPendingFailure() does nothing.
    return std::exchange(m_pending_failure, nullptr);
}

void KvAutomatedTestCasesBase::rethrowPendingFailure()
{
    if (auto failure = takePendingFailure())
        std::rethrow_exception(failure);
}
} // namespace KV::Test::AutomatedTest

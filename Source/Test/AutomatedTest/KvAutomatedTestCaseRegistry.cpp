/*
 * Builds the test-case objects and groups them into ordered suites. The constructor fills the case
 * map first, because the suites are put together by looking the cases up in it. Both maps hold
 * shared pointers, so a case listed in two suites, as FunctionalityTest is, is one object with one
 * state. A new test-case class needs its include, a line in createTestCases and a place in a suite
 * list; without the last it can be found by its id but belongs to no suite.
 */
#include "Test/AutomatedTest/KvAutomatedTestCaseRegistry.h"

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

#include <string>

// The test-case classes, one block each (kept apart, so that adding one
// class does not touch the line of another).

// TrackProcessing
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_TrackProcessing.h"

// ProjectProcessing
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_ProjectProcessing.h"

// GrooveProcessing
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_GrooveProcessing.h"

// ErrorHandling
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_ErrorHandling.h"

// Settings
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Settings.h"

// Playback
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Playback.h"

// FunctionalityTest
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_FunctionalityTest.h"

// Internal
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_InternalTests.h"

// Custom
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Custom.h"

// Presets
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Presets.h"

// Dialogs
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Dialogs.h"

namespace KV::Test::AutomatedTest
{
KvAutomatedTestCaseRegistry::KvAutomatedTestCaseRegistry()
{
    createTestCases();
    createTestSuites();
}

// Files the object under the id it reports itself; the id passed in only supplies the name. If two
// classes reported the same id, the later object would replace the earlier one.
template <class TTestCases>
void KvAutomatedTestCaseRegistry::add(TestCasesId id)
{
    auto object = std::make_shared<TTestCases>();
    object->setTestCasesName(std::string(KV::Enum::name(id)));
    const TestCasesId own_id = object->getTestCasesId();
    m_test_cases[own_id] = std::move(object);
}

// One line per class, in this creation order.
void KvAutomatedTestCaseRegistry::createTestCases()
{
    // TrackProcessing
    add<KvAutomatedTestCases_TrackProcessing>(TestCasesId::TrackProcessing);

    // ProjectProcessing
    add<KvAutomatedTestCases_ProjectProcessing>(TestCasesId::ProjectProcessing);

    // GrooveProcessing
    add<KvAutomatedTestCases_GrooveProcessing>(TestCasesId::GrooveProcessing);

    // ErrorHandling
    add<KvAutomatedTestCases_ErrorHandling>(TestCasesId::ErrorHandling);

    // Settings
    add<KvAutomatedTestCases_Settings>(TestCasesId::Settings);

    // Playback
    add<KvAutomatedTestCases_Playback>(TestCasesId::Playback);

    // FunctionalityTest
    add<KvAutomatedTestCases_FunctionalityTest>(TestCasesId::FunctionalityTest);

    // Internal
    add<KvAutomatedTestCases_InternalTests>(TestCasesId::Internal);

    // Custom
    add<KvAutomatedTestCases_Custom>(TestCasesId::Custom);

    // Presets
    add<KvAutomatedTestCases_Presets>(TestCasesId::Presets);

    // Dialogs
    add<KvAutomatedTestCases_Dialogs>(TestCasesId::Dialogs);
}

void KvAutomatedTestCaseRegistry::createTestSuites()
{
    // Keeps the ids in the order given, which is the run order; walking m_test_cases would give
    // the order of its keys instead. An id without an object is left out, so no null pointer
    // enters a suite.
    const auto suite = [this](std::initializer_list<TestCasesId> ids) {
        CaseList cases;
        for (const TestCasesId id : ids)
            if (auto object = find(id))
                cases.push_back(std::move(object));
        return cases;
    };
    m_test_suites[TestType::FunctionalityTest] = suite({TestCasesId::FunctionalityTest});
    // Presets runs before Custom, although it is created after it.
    m_test_suites[TestType::AllTests] =
        suite({TestCasesId::TrackProcessing, TestCasesId::ProjectProcessing, TestCasesId::GrooveProcessing,
               TestCasesId::ErrorHandling, TestCasesId::Settings, TestCasesId::Playback, TestCasesId::FunctionalityTest,
               TestCasesId::Internal, TestCasesId::Presets, TestCasesId::Custom, TestCasesId::Dialogs});
}

// Searches without inserting, where operator[] would add a null entry for an unknown id.
KvAutomatedTestCaseRegistry::CasePtr KvAutomatedTestCaseRegistry::find(TestCasesId id) const
{
    const auto found = m_test_cases.find(id);
    return found != m_test_cases.end() ? found->second : nullptr;
}

// The list is a copy, but its objects are the registry's own. They stay alive as long as the copy
// does, even after the registry is gone.
KvAutomatedTestCaseRegistry::CaseList KvAutomatedTestCaseRegistry::getSuite(TestType type) const
{
    const auto found = m_test_suites.find(type);
    return found != m_test_suites.end() ? found->second : CaseList{};
}
} // namespace KV::Test::AutomatedTest
